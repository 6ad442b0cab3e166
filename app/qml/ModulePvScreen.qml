import Scrivela

// The dashboard's "Module PV": the PV modules.
ModuleCatalogScreen {
    objectName: "module-pv"
    catalogState: ModulePvScreenState {}
}

import Scrivela

// The dashboard's "Module": the contract modules.
ModuleCatalogScreen {
    objectName: "module"
    catalogState: ModuleScreenState {}
}

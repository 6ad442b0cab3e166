import Scrivela

// The dashboard's "Module adrese": the letter modules.
ModuleCatalogScreen {
    objectName: "module-adrese"
    catalogState: ModuleAdresaScreenState {}
}

// TEMPORARY until engine/ defines createPluginInstance. Remove.
class GenericPlugin;
GenericPlugin* createPluginInstance() { return nullptr; }

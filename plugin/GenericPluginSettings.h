#pragma once

#include "foundation/Property.h"
#include "plugin/GenericPlugin.h"

#include <string>

class SettingSerializer;

// The build date recorded in the product identity.
constexpr int cPluginBuildDay = 14;
constexpr int cPluginBuildMonth = 5;
constexpr int cPluginBuildYear = 2007;

// The user's settings of the framework, one object per process. Each field is named by its
// preferences key. The fields have no owner at first; the editor makes itself the owner to hear
// of changes.
class GenericPlugin::Settings {
public:
    Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // One pass over the keys; a reader loads the stored values (keeping the current ones for
    // missing keys), a writer stores the current ones.
    void serialize(SettingSerializer* serializer);

    Property<std::string> HelpFileName;       // the help book the Help menu opens
    Property<bool> SavePresetItemEnabled;     // the preset menu offers plain "Save"
    Property<bool> showInteractiveHelp;       // hints while the mouse rests on a control
    Property<bool> showWelcomeHint;           // the welcome hint when the editor opens
    Property<bool> ViewProgramNumbersEnabled; // preset menus show "(bank/program) name"
};

// The process-wide start and stop of the framework: help book and preferences. Called once
// by the shared-object life cycle.
void initializeGenericPlugin(GenericPlugin* plugin);
void finalizeGenericPlugin(GenericPlugin* plugin);

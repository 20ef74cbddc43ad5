#pragma once

#include <string>
#include <vector>

class Preset;

// One folder of a preset tree: its subfolders and its presets, each sorted for display.
// Folders whose names begin with "_" come first and show without the underscore.
class PresetFolder {
public:
    // Bit set for the menus built from the tree (editor/presets/PresetMenu.h).
    enum ViewOptions : int {
        cViewNames = 0,
        cViewProgramNames = 1, // label each preset "(bank/program) name"
    };

    // Scans the folder at once, within timeBudget milliseconds.
    PresetFolder(const std::string& path, const std::string& extension, int timeBudget);
    ~PresetFolder();
    PresetFolder(const PresetFolder&) = delete;
    PresetFolder& operator=(const PresetFolder&) = delete;

    // Deletes the content and scans the folder again. With an empty path or no budget left the
    // folder stays empty; the budget limits how deep and far the scan descends, never the
    // folder's own presets.
    void initialize(const std::string& path, int timeBudget);
    void clear();

    int getFolderCount() const { return int(subfolders.size()); }
    PresetFolder* getFolder(unsigned int i) const; // null at or beyond the count
    int getPresetCount() const { return int(presets.size()); }
    Preset* getPreset(unsigned int i) const; // null at or beyond the count

    // True when the path is not empty and begins with this folder's path.
    bool containsPreset(const std::string& presetPath) const;

    const std::string& getPath() const { return path; } // with a trailing "/", or empty
    const std::string& getName() const { return name; }
    const std::string& getExtension() const { return extension; }
    bool hasUnderscore() const { return underscore; }
    // True when the time budget ran out before some folder of this tree was read: that folder
    // and what lies below it hold nothing here.
    bool scanStoppedShort() const;

protected:
    // The presets of this folder's tree in menu order: each subfolder's, then its own.
    void appendPresets(std::vector<Preset*>& list) const;
    // The preset at that position of appendPresets' order, without building the list; counts
    // the position down by the presets passed over.
    Preset* findPresetAt(long long& position) const;

private:
    std::string extension;
    std::vector<PresetFolder*> subfolders;
    std::string name;
    std::vector<Preset*> presets;
    bool underscore = false;
    bool unread = false;  // left empty by the budget
    std::string fileName; // as on disk, "_" and all
    std::string path;
};

#include "gui/x11/X11Dialogs.h"

#include "foundation/Helpers.h"
#include "gui/x11/ChildProcess.h"
#include "gui/x11/X11Connection.h"
#include "gui/x11/X11Interface.h"

namespace gui {

const char* const cNoZenityMessage =
    "The file dialog cannot be shown because zenity is not installed.";

namespace {

// Waits for the dialog program while the interface's loop keeps drawing the editor; the editor
// takes no input meanwhile.
class ProcessWait : public X11Interface::ModalHandler {
public:
    explicit ProcessWait(ChildProcess& process) : process(process) {}
    bool handleEvent(_XEvent&) override { return false; }
    bool isDone() override { return process.getOutputDescriptor() < 0; }
    int getWaitDescriptor() override { return process.getOutputDescriptor(); }
    void descriptorReady() override { process.readOutput(); }

private:
    ChildProcess& process;
};

// zenity opens a folder when the file name ends with "/".
std::string startArgument(const std::string& startFolder) {
    return "--filename=" + includeTrailingPathDelimiter(startFolder);
}

} // namespace

bool askZenity(X11Interface* userInterface, const std::vector<std::string>& arguments,
               std::string& answer) {
    const std::string program = findExecutable("zenity");
    if (program.empty()) {
        userInterface->showMessage(cNoZenityMessage);
        return false;
    }
    std::vector<std::string> argv{"zenity"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess process;
    if (!process.start(
            program, argv,
            environmentWith("DISPLAY", DisplayString(userInterface->getConnection().display))))
        return false;
    ProcessWait wait(process);
    if (!userInterface->runModal(wait))
        return false; // the interface is gone; the process is stopped
    const int status = process.finish();
    const std::string& output = process.getOutput();
    answer = output.substr(0, output.find('\n'));
    return status == 0;
}

bool X11SaveDialog::ask(const std::string& startFolder, std::string& chosenPath) {
    std::vector<std::string> arguments{"--file-selection", "--save"};
    if (!startFolder.empty())
        arguments.push_back(startArgument(startFolder));
    return askZenity(userInterface, arguments, chosenPath);
}

bool X11SaveDialog::confirmReplace(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    std::string answer;
    return askZenity(userInterface,
                     {"--question", "--text=A file named \"" + name +
                                        "\" already exists. Do you want to replace it?"},
                     answer);
}

bool X11SelectFolderDialog::ask(const std::string& startFolder, const std::string& title,
                                std::string& chosenFolder) {
    std::vector<std::string> arguments{"--file-selection", "--directory", "--title=" + title};
    if (!startFolder.empty())
        arguments.push_back(startArgument(startFolder));
    return askZenity(userInterface, arguments, chosenFolder);
}

} // namespace gui

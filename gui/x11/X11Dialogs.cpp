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

// The folder a dialog opens in. zenity opens a folder when the file name ends with "/"; kdialog
// takes the folder as it is.
std::string startArgument(const DialogProgram& program, const std::string& startFolder) {
    const std::string folder = includeTrailingPathDelimiter(startFolder);
    return program.kdialog ? folder : "--filename=" + folder;
}

} // namespace

DialogProgram findDialogProgram() {
    DialogProgram program;
    program.path = findExecutable("zenity");
    if (program.path.empty()) {
        program.path = findExecutable("kdialog");
        program.kdialog = !program.path.empty();
    }
    return program;
}

bool askDialogProgram(X11Interface* userInterface, const DialogProgram& program,
                      const std::vector<std::string>& arguments, std::string& answer) {
    if (program.path.empty()) {
        userInterface->showMessage(cNoZenityMessage);
        return false;
    }
    std::vector<std::string> argv{program.kdialog ? "kdialog" : "zenity"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess process;
    if (!process.start(
            program.path, argv,
            environmentWith("DISPLAY", DisplayString(userInterface->getConnection().display))))
        return false;
    ProcessWait wait(process);
    // The loop also ends when the host takes the editor's window away (the session ends): the
    // dialog is then abandoned, not answered, and its process stopped.
    if (!userInterface->runModal(wait) || !wait.isDone())
        return false;
    // An answer printed is the user's, also where its program had to be ended after it closed its
    // output (-1); one that exits with an error of its own says otherwise. A question, which
    // prints nothing, is answered by its exit status.
    const int status = process.finish();
    const std::string& output = process.getOutput();
    answer = output.substr(0, output.find('\n'));
    return status == 0 || (status < 0 && !answer.empty());
}

bool X11SaveDialog::ask(const std::string& startFolder, std::string& chosenPath) {
    const DialogProgram program = findDialogProgram();
    std::vector<std::string> arguments =
        program.kdialog ? std::vector<std::string>{"--getsavefilename"}
                        : std::vector<std::string>{"--file-selection", "--save"};
    if (!startFolder.empty())
        arguments.push_back(startArgument(program, startFolder));
    return askDialogProgram(userInterface, program, arguments, chosenPath);
}

bool X11SaveDialog::confirmReplace(const std::string& path) {
    const DialogProgram program = findDialogProgram();
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const std::string text =
        "A file named \"" + name + "\" already exists. Do you want to replace it?";
    std::string answer;
    return askDialogProgram(userInterface, program,
                            program.kdialog
                                ? std::vector<std::string>{"--warningyesno", text}
                                : std::vector<std::string>{"--question", "--text=" + text},
                            answer);
}

bool X11SelectFolderDialog::ask(const std::string& startFolder, const std::string& title,
                                std::string& chosenFolder) {
    const DialogProgram program = findDialogProgram();
    std::vector<std::string> arguments =
        program.kdialog
            ? std::vector<std::string>{"--title", title, "--getexistingdirectory"}
            : std::vector<std::string>{"--file-selection", "--directory", "--title=" + title};
    if (!startFolder.empty())
        arguments.push_back(startArgument(program, startFolder));
    return askDialogProgram(userInterface, program, arguments, chosenFolder);
}

} // namespace gui

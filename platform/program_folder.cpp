#include "program_folder.h"

#include <cstdlib>
#include <unistd.h>

#include "file_names.h"

namespace platform {

namespace {
std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}
}  // namespace

SystemName ExecutableFolder() {
    const SystemName folder = ExecutableName().Folder();
    return folder.empty() ? NativeName(".") : folder;
}

namespace {
// The program folder as the file system names it, in the program's form when the program can hold
// the name, and the form it is shown in otherwise.
struct FolderName {
    std::optional<std::string> held;
    std::string shown;
};

FolderName programFolderName() {
    const std::optional<SystemName> home = EnvironmentName("KRBSW_HOME");
    const SystemName native = home ? *home : ExecutableFolder();
    // A folder given in KRBSW_HOME may be written with "\\" and end with a separator.
    const auto given = [&home](std::string name) {
        if (!home) return name;
        for (char& c : name)
            if (c == '\\') c = '/';
        return withoutTrailingSeparator(name);
    };
    const std::optional<std::string> held = NameFromNative(native);
    return {held ? std::optional<std::string>(given(*held)) : std::nullopt, given(ShownNativeName(native))};
}
}  // namespace

std::string ProgramFolder() {
    const FolderName folder = programFolderName();
    return folder.held.value_or(folder.shown);
}

std::string UnusableProgramFolder() {
    const FolderName folder = programFolderName();
    return folder.held ? std::string() : folder.shown;
}

std::string ProgramPathWithExtension(const std::string& extension) {
    std::string folder = ProgramFolder();
    if (folder != "/") folder += '/';
    return folder + kProgramBaseName + extension;
}

}  // namespace platform

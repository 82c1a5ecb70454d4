#include "setup/NodeOwner.h"

#include <cstdio>

#include "check/SafeText.h"

namespace kestran {

std::string userLabel(std::int64_t user) {
    const std::string name = sys::userName(user);
    return name.empty() ? "user " + std::to_string(user) : "user " + shown(name) + " (" + std::to_string(user) + ")";
}

namespace {

std::string modeText(int permissions) {
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(permissions));
    return mode;
}

}  // namespace

std::string nodeOwnerFailure() {
    const sys::EntryStatus directory = sys::entryStatus(".");
    return "run as root: cannot act as " + userLabel(directory.owner) +
        ", the owner of this directory, as root must here: the system refused to give up root's identity";
}

std::string changeableProblem(const std::string& path) {
    const std::optional<sys::ChangeableStep> step = sys::changeableStep(path);
    if (!step) return {};
    const std::string who = step->owner != 0
        ? "belongs to " + userLabel(step->owner)
        : "its group or anyone may write (mode " + modeText(step->permissions) + ")";
    return "reached through " + shown(step->path) + ", which " + who +
        ", and a run as root follows no path that another user may change";
}

CheckedUser checkedUser(CheckReport& report, const std::optional<std::string>& dropFilePath, sys::NodeUser acting) {
    CheckedUser own{-1, "this user"};
    if (acting == sys::NodeUser::Own) return own;
    const sys::EntryStatus directory = sys::entryStatus(".");
    std::string text = "run as root: this directory belongs to " + userLabel(directory.owner);
    std::int64_t dropFileOwner = -1;
    if (dropFilePath) {
        dropFileOwner = sys::entryStatus(*dropFilePath).owner;
        if (dropFileOwner >= 0) text += ", the drop file " + shown(*dropFilePath) + " to " + userLabel(dropFileOwner);
    }
    if (acting == sys::NodeUser::Root) {
        report.note(text + "; access is tested for root");
        // The host runs kestran as the user it writes the drop file as,
        // who may not create or write the files of root's directory.
        if (dropFileOwner > 0) {
            const std::string name = sys::userName(dropFileOwner);
            const std::string ownerWord = name.empty() ? std::to_string(dropFileOwner) : name;
            report.problem("this directory is root's, but the host writes the drop file as " +
                           userLabel(dropFileOwner) +
                           ", as whom it runs kestran, and those runs cannot use the node: give the node directory "
                           "to the BBS user (chown -R " +
                           ownerWord + " .)");
        }
        return own;
    }
    // Root may write nearly anything, so its own access would say nothing
    // of the runs: as root does here, the check acts as the directory's
    // owner, as whom the host runs kestran.
    CheckedUser owner{directory.owner, userLabel(directory.owner)};
    report.note(text + "; access is tested for " + owner.name +
                ", as whom the host runs kestran and as whom root acts here");
    return owner;
}

}  // namespace kestran

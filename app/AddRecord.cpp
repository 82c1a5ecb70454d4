#include "app/AddRecord.h"

#include <string_view>

#include "check/NumberRule.h"
#include "check/PhoneList.h"
#include "check/PhoneMatch.h"
#include "check/SafeText.h"
#include "io/DosBytes.h"
#include "io/FileFailure.h"
#include "io/HostPath.h"
#include "io/Signals.h"
#include "io/System.h"
#include "io/TextFile.h"
#include "setup/CheckReport.h"
#include "setup/FileChecks.h"
#include "setup/ListHealth.h"

namespace kestran {

namespace {

constexpr const char* kAddUsage = "Usage: kestran --add PHONE NAME [PLACE]\n";
constexpr const char* kNothingAdded = "; nothing added";

void say(const std::string& line) { sys::writeQuietly(sys::standardOutput(), line + "\n"); }

void refuse(const std::string& why) {
    sys::writeQuietly(sys::standardError(), "kestran: " + why + kNothingAdded + "\n");
}

// The bytes that would end a record's line early, end the list's data or be
// dropped on reading: a record holding one would not read back as written.
const char* breakingByteIn(std::string_view field) {
    for (char c : field) {
        switch (c) {
        case kCarriageReturn:
            return "a CR";
        case kLineFeed:
            return "a LF";
        case kNul:
            return "a NUL";
        case kCtrlZ:
            return "a Ctrl-Z";
        default:
            break;
        }
    }
    return nullptr;
}

// Why the list cannot take a record now, in the set-up check's words for
// the list; empty when it can. A missing list is created by the append.
std::string listRefusal() {
    const std::string name = kPhoneListName;
    const std::string path = hostPath(name);
    if (const std::string problem = changeableProblem(path); !problem.empty()) return name + ": " + problem;
    const sys::EntryStatus entry = sys::entryStatus(path);
    const CheckedUser user{-1, "this user"};
    if (entry.unreachable)
        return name + (entry.isLink ? ": a link to " + quoted(entry.linkTarget) + ", which" : "") +
            " lies beyond a directory this user may not search: let the host's user search it (chmod +x)";
    if (entry.isLink && entry.kind == sys::EntryKind::Missing)
        return name + ": a link to " + quoted(entry.linkTarget) +
            ", which does not exist: create the shared list there (touch it) or mend the link";
    if (entry.kind == sys::EntryKind::Missing) {
        const std::string problem = creationProblem(".", user);
        return problem.empty() ? "" : name + ": " + problem + ", so it cannot be created";
    }
    if (entry.kind != sys::EntryKind::Regular)
        return name + ": " + kindName(entry.kind) + ", not a regular file; every run fails";
    if (const std::string problem = accessProblem(path, entry, user); !problem.empty())
        return name + ": " + problem + "; every run fails: let the host's user write it";
    ListHealth health;
    try {
        health = examineList(name);
    } catch (const FileFailure&) {
        return name + ": cannot be read; every run fails";
    }
    // Either fault puts the record where no run reads it, so that the
    // member would be caught all the same.
    const std::vector<std::string> faults = hidingFaults(name, health);
    return faults.empty() ? "" : faults.front();
}

}  // namespace

std::string whyNotAdded(const CallerInfo& member) {
    const std::pair<const char*, const std::string*> fields[] = {
        {"phone", &member.phone}, {"name", &member.name}, {"place", &member.location}};
    for (const auto& [role, field] : fields) {
        if (const char* byte = breakingByteIn(*field))
            return std::string("the ") + role + " holds " + byte +
                ", and a record is one line without CR, LF, NUL or Ctrl-Z";
    }
    const std::string phone = "the phone " + quoted(member.phone);
    // The run's own rule: such a phone is never checked, so a record of it
    // would never make anyone a returning member.
    if (isPlaceholderPhone(member.phone))
        return phone + " is the fixed number a host writes for callers it keeps no phone for, which no run checks";
    if (!carriesNumber(member.phone)) return phone + " has no number in it (no letter or digit), so no run checks it";
    // A run reads the name back as what comes before the first " Calling
    // From ": a second one would make the record another name's, or leave
    // the member unknown.
    if (const std::size_t stray = strayCallingFrom(member); stray != std::string_view::npos) {
        const bool inPhone = stray < member.phone.size();
        const bool inName = !inPhone && stray <= member.phone.size() + member.name.size();
        const char* role = inPhone ? "phone" : inName ? "name" : "place";
        const std::string& field = inPhone ? member.phone : inName ? member.name : member.location;
        return std::string("the ") + role + " " + quoted(field) + " puts \"" + std::string(kCallingFrom) +
            "\" in the record a second time, and a record holds it once, between the name and the place";
    }
    const std::size_t length = recordFor(member).size();
    if (length > TextFile::kMaxLineLength)
        return "the record would be " + std::to_string(length) + " bytes, longer than the " +
            std::to_string(TextFile::kMaxLineLength) + " a line of " + kPhoneListName + " may hold";
    return "";
}

int runAddRecord(const std::vector<std::string>& fields) {
    // Before any file is opened: the list is written as the node's owner.
    if (sys::actAsNodeOwner() == sys::NodeUser::Failed) {
        refuse(nodeOwnerFailure());
        return 1;
    }
    if (fields.size() < 2 || fields.size() > 3) {
        sys::writeQuietly(sys::standardError(), kAddUsage);
        return 1;
    }
    const CallerInfo member{fields[1], fields[0], fields.size() == 3 ? fields[2] : ""};
    if (const std::string why = whyNotAdded(member); !why.empty()) {
        refuse(why);
        return 1;
    }
    try {
        if (const std::string why = listRefusal(); !why.empty()) {
            refuse(why);
            return 1;
        }
        const TerminalStopsIgnored stops;
        const Outcome outcome = lookUpAndRecord(member, Recording::AllButReturningMember);
        if (outcome.kind == Outcome::ReturningMember) {
            say(std::string(kPhoneListName) + ": holds the record of " + quoted(member.name) + " with " +
                quoted(member.phone) + " already; nothing added");
            return 0;
        }
    } catch (const FileFailure&) {
        refuse(std::string(kPhoneListName) + ": cannot be read or written");
        return 1;
    }
    say(std::string(kPhoneListName) + ": added " + shown(recordFor(member)));
    return 0;
}

}  // namespace kestran

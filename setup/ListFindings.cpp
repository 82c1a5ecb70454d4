/*
 * Turns the state of the phone list into an ordered vector of findings, going from the path,
 * through the directory entry and the user's access, to the bytes inside. A step that makes the
 * later ones pointless returns early, and a problem that does so leaves lockTarget empty, which
 * tells the caller that there is nothing to test a lock on. A list that is merely not there yet
 * still gets a target. firstBlockingProblem reads the same vector from the front, so the order of
 * the steps decides which problem it names.
 */
#include "setup/ListFindings.h"

#include "check/Config.h"
#include "check/PhoneList.h"
#include "check/SafeText.h"
#include "io/FileFailure.h"
#include "io/HostPath.h"
#include "io/System.h"
#include "io/TextFile.h"
#include "setup/ListHealth.h"

namespace kestran {

namespace {

// Holds only a reference to the list it appends to, so that list has to outlive it.
class Findings {
public:
    explicit Findings(ListFindings& list) : list_(list) {}
    void ok(std::string text) { list_.findings.push_back({Finding::Kind::Ok, std::move(text)}); }
    void note(std::string text) { list_.findings.push_back({Finding::Kind::Note, std::move(text)}); }
    // A problem blocks an added record unless the call says otherwise; pass false only where a
    // record appended now would still be read.
    void problem(std::string text, bool blocksRecord = true) {
        list_.findings.push_back({Finding::Kind::Problem, std::move(text), blocksRecord});
    }

private:
    ListFindings& list_;
};

// The findings on the list's bytes, which the runs read with the health.
void addHealth(Findings& found, const std::string& name, const ListHealth& health) {
    // The count ends where the runs stop reading: with ten filled lines before an over-long one it
    // says 10 records, whatever follows.
    found.ok(name + ": " + std::to_string(health.size) + " bytes, " + std::to_string(health.records) +
             (health.records == 1 ? " record" : " records"));
    // These keep the default and block: an appended record would lie behind the over-long line or
    // the Ctrl-Z, where no run gets to it.
    for (const std::string& fault : hidingFaults(name, health)) found.problem(fault);
    // A record appended after either starts a line of its own.
    if (health.unterminatedLastLine) {
        found.problem(name +
                          ": the last line has no line end (a record cut off by a crash or a full disk, or a hand "
                          "edit): check that line and end it with CR LF",
                      false);
    }
    // An offset, so 0 is a region at the very start and -1 means none. Runs of 10 and 600 zero
    // bytes give both this problem, with length 600, and the note below, with 10.
    if (health.zeroRun >= 0) {
        found.problem(name + ": " + std::to_string(health.zeroRunLength) + " zero bytes from byte " +
                          std::to_string(health.zeroRun) +
                          "; what stood there is lost (a crash or a full disk while writing): look at it and "
                          "remove them",
                      false);
    }
    if (health.strayZeros > 0) {
        found.note(name + ": " + std::to_string(health.strayZeros) + " zero bytes in runs shorter than " +
                   std::to_string(kZeroRegionMinimum) + ", the first at byte " + std::to_string(health.firstStrayZero) +
                   "; the runs drop them and read the records around them");
    }
}

}  // namespace

ListFindings phoneListFindings(const CheckedUser& user, std::string_view phone) {
    ListFindings list;
    Findings found(list);
    const std::string name = kPhoneListName;
    const std::string path = hostPath(name);
    if (const std::string problem = changeableProblem(path); !problem.empty()) {
        found.problem(name + ": " + problem + "; every run fails");
        return list;
    }
    const sys::EntryStatus entry = sys::entryStatus(path);
    // Comes before the tests for Missing, because an entry that cannot be reached may count as
    // missing too and would then pass for a list still to be created.
    if (entry.unreachable) {
        found.problem(name + (entry.isLink ? ": a link to " + quoted(entry.linkTarget) + ", which" : "") +
                      " lies beyond a directory this user may not search; every run fails: let the host's user "
                      "search it (chmod +x)");
        return list;
    }
    // A missing target is a failure only behind a link; without this return the next branch would
    // promise that the first run creates the list.
    if (entry.isLink && entry.kind == sys::EntryKind::Missing) {
        found.problem(name + ": a link to " + quoted(entry.linkTarget) +
                      ", which does not exist; every run fails until it does: create the shared list there "
                      "(touch it) or mend the link");
        return list;
    }
    if (entry.isLink) found.note(name + ": a link to " + quoted(entry.linkTarget) + ", a list shared through it");
    if (entry.kind == sys::EntryKind::Missing) {
        if (const std::string problem = creationProblem(".", user); !problem.empty()) {
            found.problem(name + ": " + problem + ", so no run can create it; give the host's user the directory");
            return list;
        }
        found.ok(name + ": not there yet; the first run creates it in this directory, a list of this node's own");
        // With no list to lock, the configuration file of the same directory stands in for it.
        list.lockTarget = LockTarget{hostPath(kConfigurationName), "this directory"};
        return list;
    }
    if (entry.kind != sys::EntryKind::Regular) {
        found.problem(name + ": " + kindName(entry.kind) + ", not a regular file; every run fails");
        return list;
    }
    // Nodes share a list through a symbolic link or through hard links
    // (the way on Windows), which give the one file several names.
    if (!entry.isLink && entry.names > 1) {
        found.note(name + ": a file of this directory with " + std::to_string(entry.names) +
                   " names (hard links), a list shared through them");
    } else if (!entry.isLink) {
        found.note(name + ": a file of this directory, shared with no other directory");
    }
    if (const std::string problem = accessProblem(path, entry, user); problem.empty()) {
        found.ok(name + ": writable by " + user.name + " (" + accessOf(entry, user) + ")");
    } else {
        // No return here: a list the user may not write may still be readable, so its bytes are
        // examined all the same.
        found.problem(name + ": " + problem + "; every run fails: let the host's user write it");
    }

    ListHealth health;
    try {
        health = examineList(name, phone);
    } catch (const FileFailure&) {
        found.problem(name + ": cannot be read; every run fails");
        return list;
    }
    addHealth(found, name, health);
    list.lockTarget = LockTarget{path, name, health.phoneListed};
    return list;
}

// Passes over problems marked as not blocking, such as a region of zero bytes, even when they come
// first.
std::string firstBlockingProblem(const ListFindings& list) {
    for (const Finding& finding : list.findings)
        if (finding.kind == Finding::Kind::Problem && finding.blocksRecord) return finding.text;
    return {};
}

}  // namespace kestran

/*
 * Chooses which processes of a snapshot belong to the interpreter's work. A first pass seeds the
 * choice with the interpreter's children, processes in its session and processes already known. A
 * second pass then walks down from every chosen process, adding children that have not left into
 * sessions of their own.
 */
#include "process_table.h"

#include <algorithm>

namespace platform {
namespace {

bool startedUnder(ProcessEntry const &child, ProcessEntry const &parent) {
  // ">=" lets a child that started in the same tick as its parent still count.
  return child.parentId == parent.id && child.started >= parent.started;
}

// A session id of 0, as on Windows, never counts as leading one.
bool leadsOwnSession(ProcessEntry const &entry) { return entry.sessionId != 0 && entry.sessionId == entry.id; }

} // namespace

bool sameProcess(ProcessEntry const &a, ProcessEntry const &b) { return a.id == b.id && a.started == b.started; }

std::vector<ProcessEntry> commandProcesses(std::vector<ProcessEntry> const &table, ProcessEntry const &interpreter,
                                           std::vector<ProcessEntry> const &known) {
  std::vector<ProcessEntry> chosen;
  std::vector<bool> taken(table.size(), false);
  auto take = [&](std::size_t i) {
    // Each entry is taken at most once, and the interpreter itself never, even when it shares its
    // session or appears in `known`.
    if (!taken[i] && table[i].id != interpreter.id) {
      taken[i] = true;
      chosen.push_back(table[i]);
    }
  };
  auto isKnown = [&](ProcessEntry const &entry) {
    return std::any_of(known.begin(), known.end(), [&](ProcessEntry const &k) { return sameProcess(k, entry); });
  };
  for (std::size_t i = 0; i < table.size(); ++i) {
    // The interpreter's own children count whatever they do with sessions: it waits for them.
    bool child = startedUnder(table[i], interpreter);
    // On Windows every session id is 0, so this never matches there.
    bool leftBehind = interpreter.sessionId != 0 && table[i].sessionId == interpreter.sessionId;
    if (child || leftBehind || isKnown(table[i]))
      take(i);
  }
  // `chosen` grows as this loop runs, so descendants of newly taken processes are visited too. It
  // ends because each entry is taken once.
  for (std::size_t next = 0; next < chosen.size(); ++next) {
    ProcessEntry const parent = chosen[next]; // a copy: `chosen` grows below
    for (std::size_t i = 0; i < table.size(); ++i)
      if (!taken[i] && startedUnder(table[i], parent) && (!leadsOwnSession(table[i]) || isKnown(table[i])))
        take(i);
  }
  return chosen;
}

} // namespace platform

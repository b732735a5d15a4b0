/*
 * Keeps the process-wide securities: a vector owns each record in registration order, and a hash
 * maps each case-folded key to its index. Find and Add look up by key, and At looks up by
 * position. Add returns the record already filed under a key; otherwise it appends a new one.
 * Release empties both containers.
 */
#include "model/Security.h"

#include <QHash>
#include <memory>

namespace tallyrix {

namespace {

struct SecurityStore {
    // unique_ptr keeps each record at a fixed address, so the pointers handed out stay valid while
    // the vector grows, until Release.
    std::vector<std::unique_ptr<TSecurity>> records; // registration order
    QHash<QString, int> byKey;                       // folded key -> index into records
};

SecurityStore& Store() {
    static SecurityStore store;
    return store;
}

// Keys are compared without regard to case: fold them once for the hash.
QString FoldKey(const QString& key) {
    return key.toCaseFolded();
}

} // namespace

TSecurity* SecurityRegistry::Find(const QString& key) {
    SecurityStore& s = Store();
    const auto it = s.byKey.constFind(FoldKey(key));
    return it == s.byKey.cend() ? nullptr : s.records[static_cast<size_t>(*it)].get();
}

TSecurity* SecurityRegistry::Add(const QString& key) {
    SecurityStore& s = Store();
    const QString folded = FoldKey(key);
    const auto it = s.byKey.constFind(folded);
    if (it != s.byKey.cend()) return s.records[static_cast<size_t>(*it)].get();

    auto record = std::make_unique<TSecurity>();
    s.records.push_back(std::move(record));
    const int index = static_cast<int>(s.records.size()) - 1;
    s.byKey.insert(folded, index);
    TSecurity* added = s.records.back().get();
    // Records are only appended or all cleared, so an index never shifts and the ID always equals
    // the 1-based position.
    added->ID = QString::number(index + 1);
    return added;
}

int SecurityRegistry::Count() {
    return static_cast<int>(Store().records.size());
}

TSecurity* SecurityRegistry::At(int index) {
    SecurityStore& s = Store();
    if (index < 0 || index >= static_cast<int>(s.records.size())) return nullptr;
    return s.records[static_cast<size_t>(index)].get();
}

void SecurityRegistry::Release() {
    SecurityStore& s = Store();
    s.byKey.clear();
    s.records.clear();
}

} // namespace tallyrix

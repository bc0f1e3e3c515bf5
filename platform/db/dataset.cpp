/*
 * Holds the rows of an open result in memory and puts a cursor, field access, filtering, editing
 * and cached updates on top of them. beginLoad() turns columns into fields, and the row loaders
 * append to rows_, either as packed bytes or as variants; valuesOf() unpacks on demand. Navigation
 * works on visible rows and reads more through fetchPacket() when it runs past the end. Changes go
 * to buffer_ until post() stores them, writing at once or marking the row for applyUpdates(). Code
 * that drops or hides rows recounts before it looks for a visible one.
 */
#include "db/dataset.h"

#include <algorithm>
#include <optional>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include "core/bytes.h"
#include "core/errors.h"
#include "core/utf.h"
#include "db/database.h"
#include "db/datasource.h"
#include "db/recycled.h"
#include "db/sqltext.h"
#include "db/transaction.h"

namespace db {

namespace detail {

namespace {
// Hands a block back to the heap, with its size where the compiler has sized
// deallocation (clang leaves it off unless asked).
inline void freeBlock(void* p, [[maybe_unused]] std::size_t size) noexcept {
#if defined(__cpp_sized_deallocation)
    ::operator delete(p, size);
#else
    ::operator delete(p);
#endif
}
} // namespace

#if VELTA_DB_RECYCLE
namespace {

// Empties the thread's shelves into the heap when the thread ends.
struct Flusher {
    void use() {}
    // Frees the blocks still on the shelves with the byte size of their class, since
    // takeRecycledElsewhere() allocated them at that size, then marks the thread closed. Blocks
    // given back later in the thread's exit get no new shelves from makeShelves() and go to the
    // heap.
    ~Flusher() {
        ThreadShelves& t = threadShelves;
        if (t.shelves) {
            for (std::size_t c = 0; c < Shelves::kClasses; ++c)
                for (std::size_t i = 0; i < t.shelves->shelf[c].count; ++i)
                    freeBlock(t.shelves->shelf[c].blocks[i], Shelves::classBytes(c));
            delete t.shelves;
            t.shelves = nullptr;
        }
        t.closed = true;
    }
};
thread_local Flusher flusher;

// The thread's shelves, made on the first block asked for or given back.
Shelves* makeShelves() {
    ThreadShelves& t = threadShelves;
    if (!t.shelves && !t.closed) {
        t.shelves = new Shelves();
        flusher.use();   // (its destructor is registered by this first use)
    }
    return t.shelves;
}

} // namespace

void* takeRecycledElsewhere(std::size_t size) {
    const std::size_t c = Shelves::sizeClass(size);
    // sizeClass() answers kClasses for a size the shelves don't take. Such a block is allocated
    // with its exact size and has to be freed with it.
    if (c == Shelves::kClasses) return ::operator new(size);
    makeShelves();
    // The block gets the full size of its class, not the size asked for, so that it can later
    // serve another request of the same class from the shelf.
    return ::operator new(Shelves::classBytes(c));
}

// Puts the block on the shelf of its class while there is room, else frees it. The size has to be
// the one passed when the block was taken, because the class, and with it the size for the sized
// delete, is worked out from it again.
void giveRecycledElsewhere(void* p, std::size_t size) noexcept {
    if (!p) return;
    const std::size_t c = Shelves::sizeClass(size);
    if (c == Shelves::kClasses) {
        freeBlock(p, size);
        return;
    }
    Shelves* s = nullptr;
    try {
        s = makeShelves();
    } catch (...) {   // no memory for the shelves: the block goes back to the heap
    }
    if (s && s->shelf[c].count < Shelves::kShelfBlocks) {
        s->shelf[c].blocks[s->shelf[c].count++] = p;
        return;
    }
    freeBlock(p, Shelves::classBytes(c));
}
#else
void* takeRecycledElsewhere(std::size_t size) { return ::operator new(size); }
void giveRecycledElsewhere(void* p, std::size_t size) noexcept { freeBlock(p, size); }
#endif

} // namespace detail

namespace {

// One shared Null that rawValueSlow() can return by reference when there is no row or no value at
// the index.
const core::Variant kNull;

// Splits at semicolons, trims the parts and drops empty ones: "A; B;;C" gives A, B and C. The loop
// runs one step past the end so that the last name, which no semicolon closes, is taken too.
std::vector<std::string> splitNames(std::string_view names) {
    std::vector<std::string> r;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= names.size(); ++i) {
        if (i == names.size() || names[i] == ';') {
            std::string n = core::trim(names.substr(start, i - start));
            if (!n.empty()) r.push_back(std::move(n));
            start = i + 1;
        }
    }
    return r;
}

// Gives a column its type from the first value seen in it. Whole numbers map to Float too, so a
// column that starts with 3 still takes 3.5 in a later row.
FieldType typeOfKind(core::Variant::Kind k) {
    switch (k) {
    case core::Variant::Kind::Boolean: return FieldType::Boolean;
    case core::Variant::Kind::Integer:
    case core::Variant::Kind::Int64:
    case core::Variant::Kind::Float:
    case core::Variant::Kind::Currency: return FieldType::Float;
    case core::Variant::Kind::DateTime: return FieldType::DateTime;
    case core::Variant::Kind::Bytes: return FieldType::Blob;
    default: return FieldType::String;
    }
}

// Restores a pointer member when a scope ends (also on exceptions).
template <typename T>
struct Restore {
    T& ref;
    // The value on entry, so nested peeks and calculations unwind one by one to what the outer one
    // had set.
    T saved;
    explicit Restore(T& r) : ref(r), saved(r) {}
    ~Restore() { ref = saved; }
};

} // namespace

const char* fieldTypeName(FieldType t) {
    switch (t) {
    case FieldType::Unknown: return "Unknown";
    case FieldType::String: return "String";
    case FieldType::Memo: return "Memo";
    case FieldType::Integer: return "Integer";
    case FieldType::LargeInt: return "LargeInt";
    case FieldType::Float: return "Float";
    case FieldType::Boolean: return "Boolean";
    case FieldType::Date: return "Date";
    case FieldType::Time: return "Time";
    case FieldType::DateTime: return "DateTime";
    case FieldType::Blob: return "Blob";
    }
    return "Unknown";
}

const char* dataSetStateName(DataSetState s) {
    switch (s) {
    case DataSetState::Inactive: return "Inactive";
    case DataSetState::Browse: return "Browse";
    case DataSetState::Edit: return "Edit";
    case DataSetState::Insert: return "Insert";
    case DataSetState::CalcFields: return "CalcFields";
    }
    return "Inactive";
}

DataSet::DataSet(std::string name) : name_(std::move(name)) {}

DataSet::~DataSet() {
    leaveSpares();
    disabled_ = 1;   // nobody is told anything any more
    if (updateObject_) updateObject_->dataSetDestroyed(*this);
    // Walks a copy, because a source that is told to let go can take itself out of sources_
    // through detachSource() and would upset a loop over the member.
    const auto sources = sources_;
    for (DataSource* s : sources) s->setDataSet(nullptr);
}

// ---------------------------------------------------------------------------
// Checks and notifications

void DataSet::checkActive() const {
    if (state_ == DataSetState::Inactive)
        throw core::Exception((name_.empty() ? std::string() : name_ + ": ") +
                              "Cannot perform this operation on a closed dataset");
}

void DataSet::checkInactive() const {
    if (state_ != DataSetState::Inactive)
        throw core::Exception((name_.empty() ? std::string() : name_ + ": ") +
                              "Cannot perform this operation on an open dataset");
}

// Does nothing when the state stays the same, so listeners hear of real changes. open(), close()
// and remove() assign state_ directly instead and send their notices themselves once rows and
// cursor are settled.
void DataSet::setState(DataSetState s) {
    if (state_ == s) return;
    state_ = s;
    notify(DataEvent::StateChanged);
}

// Handlers may attach or detach sources while they run. The loop therefore walks a copy and looks
// a source up again before calling it, so one detached by an earlier handler is passed over.
void DataSet::notifySources(DataEvent e, Field* f) {
    if (sources_.size() == 1) {
        sources_.front()->dataEvent(e, f);
        return;
    }
    const auto sources = sources_;
    for (DataSource* s : sources)
        if (std::find(sources_.begin(), sources_.end(), s) != sources_.end()) s->dataEvent(e, f);
}

void DataSet::notifyLayout() {
    if (active()) notify(DataEvent::LayoutChanged);
}

// Undoes one level of disabling; with nested calls the notices wait for the last one. A change
// held back meanwhile is then reported once, as a state change followed by a data change.
void DataSet::enableControls() {
    if (disabled_ > 0 && --disabled_ == 0 && pendingChange_) {
        pendingChange_ = false;
        notify(DataEvent::StateChanged);
        notify(DataEvent::DataSetChanged);
    }
}

void DataSet::attachSource(DataSource* s) {
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void DataSet::detachSource(DataSource* s) { std::erase(sources_, s); }

void DataSet::resetFieldFlags() {
    for (Field* f : fields_) f->blobModified_ = false;
}

// ---------------------------------------------------------------------------
// Fields

void DataSet::fieldIndexError(int index) {
    throw core::Exception("Field index out of range (" + std::to_string(index) + ")");
}

namespace {
// Folds just a to z. Other bytes, such as those of accented letters in UTF-8, compare as they are.
constexpr unsigned char foldAscii(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - ('a' - 'A')) : u;
}
} // namespace

// Names equal under NameEq must hash alike. Setting the 0x20 bit does that for letters: 'A' (0x41)
// and 'a' (0x61) both become 0x61. The length goes into the seed.
std::size_t DataSet::NameHash::operator()(std::string_view s) const noexcept {
    // Eight bytes at a time, each letter folded by its 0x20 bit (other bytes
    // that fold together only share a slot: NameEq tells them apart).
    constexpr std::uint64_t kFold = 0x2020202020202020ull;
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ (w | kFold)) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    if (i < s.size()) {
        // The last one to seven bytes are copied into a zeroed word, so nothing past the end of
        // the name is read and the unused bytes are the same for names of equal length.
        std::uint64_t w = 0;
        std::memcpy(&w, s.data() + i, s.size() - i);
        h = (h ^ (w | kFold)) * 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 29;
    }
    return static_cast<std::size_t>(h);
}

bool DataSet::NameEq::operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) return false;
    if (std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

// Builds the open-addressed table from field name to position. Its size is a power of two and at
// least twice the number of fields, so a mask can replace the modulo and a probe is sure to meet a
// free slot: 10 fields give 32 slots, as 16 is less than 20. The slots hold positions, so the
// table has to be rebuilt when fields_ changes.
void DataSet::indexNames() {
    std::size_t size = 16;
    while (size < fields_.size() * 2) size *= 2;
    byName_.assign(size, NameSlot{});
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const std::string& name = fields_[i]->fieldName();
        const auto h = static_cast<std::uint32_t>(NameHash{}(name));
        std::size_t at = h & mask;
        bool taken = false;
        for (; byName_[at].index >= 0; at = (at + 1) & mask)
            if (byName_[at].hash == h &&
                NameEq{}(fields_[static_cast<std::size_t>(byName_[at].index)]->fieldName(), name)) {
                taken = true;   // an earlier field of this name keeps it
                break;
            }
        if (!taken) byName_[at] = {h, static_cast<int>(i)};
    }
}

// Probes from the slot of the hash up to a free one, which proves the name absent. The stored
// 32-bit hash rejects most other names cheaply, and NameEq settles those whose hashes agree.
Field* DataSet::findIndexed(std::string_view name) const {
    if (byName_.empty()) return nullptr;
    const auto h = static_cast<std::uint32_t>(NameHash{}(name));
    const std::size_t mask = byName_.size() - 1;
    for (std::size_t at = h & mask; byName_[at].index >= 0; at = (at + 1) & mask) {
        const NameSlot& s = byName_[at];
        if (s.hash != h) continue;
        Field* f = fields_[static_cast<std::size_t>(s.index)];
        if (NameEq{}(f->fieldName(), name)) return f;
    }
    return nullptr;
}

namespace {
constexpr unsigned kNamesSeenFirstBits = 2;   // 4 sets
constexpr unsigned kNamesSeenMaxBits = 8;     // 256 sets
} // namespace

// Makes an empty cache whose first entry lies on a 64-byte boundary. The extra 63 bytes leave room
// to round the address up: 0x1010 becomes 0x1040. namesSeenStore_ keeps the unrounded address,
// which is the one to give back.
void DataSet::makeNamesSeen(std::size_t entries) const {
    constexpr std::size_t kLine = 64;
    const std::size_t bytes = entries * sizeof(NameSeen) + kLine - 1;
    std::unique_ptr<unsigned char, RecycledBytes> store(static_cast<unsigned char*>(detail::takeRecycled(bytes)),
                                                        RecycledBytes{bytes});
    const auto at = (reinterpret_cast<std::uintptr_t>(store.get()) + kLine - 1) & ~std::uintptr_t{kLine - 1};
    auto* seen = reinterpret_cast<NameSeen*>(at);
    for (std::size_t i = 0; i < entries; ++i) new (seen + i) NameSeen();
    namesSeenStore_ = std::move(store);
    namesSeen_ = seen;
}

// Looks a name up in stages: the declared fields while there is no loaded list, then a small cache
// keyed by the address and length of the caller's text, then the name table. The cache pays off
// when the same literal asks again for row after row. A name not found is not cached.
Field* DataSet::findField(std::string_view name) const {
    if (fields_.empty()) {
        for (const auto& f : declared_)
            if (sameName(f->fieldName(), name)) return f.get();
        return nullptr;
    }
    if (!namesSeen_) {
        namesSeenBits_ = kNamesSeenFirstBits;
        makeNamesSeen(std::size_t{2} << namesSeenBits_);
    }
    // Fibonacci hashing of the address: literals lie close together.
    const std::uint64_t key = reinterpret_cast<std::uintptr_t>(name.data()) ^ (std::uint64_t{name.size()} << 56);
    // The top bits of the product choose the set, and doubling gives its first entry. With 2 bits
    // the shift by 62 leaves 0 to 3, so the sets start at entries 0, 2, 4 and 6.
    NameSeen* set = &namesSeen_[((key * 0x9E3779B97F4A7C15ull) >> (64 - namesSeenBits_)) * 2];
    const std::size_t kept = std::min(name.size(), NameSeen::kKept);
    for (int i = 0; i < 2; ++i) {
        const NameSeen& e = set[i];
        // An equal address isn't enough, because a buffer can be refilled with another name, so
        // the stored bytes are compared as well. The version is checked before the field pointer
        // is used, as an entry from an earlier field list may point to a field that is gone.
        if (e.text != name.data() || e.size != name.size() || e.version != fieldsVersion_ ||
            std::memcmp(e.kept, name.data(), kept) != 0)
            continue;
        // A longer name is compared in full with the field's.
        if (name.size() > NameSeen::kKept && !NameEq{}(e.field->fieldName(), name)) continue;
        // A hit in the second place moves to the front, so the next miss in this set replaces the
        // entry used longer ago.
        if (i == 1) std::swap(set[0], set[1]);
        return set[0].field;
    }
    Field* f = findIndexed(name);
    if (!f) return nullptr;
    // Only misses that pushed out a name still good count toward growing.
    const bool full = set[0].version == fieldsVersion_ && set[1].version == fieldsVersion_;
    // The threshold grows with the table: 4 sets allow 32 such misses and the 33rd doubles them to
    // 8, and so on up to 256.
    if (full && ++namesMissed_ > (8u << namesSeenBits_) && namesSeenBits_ < kNamesSeenMaxBits) {
        // More names in use than the sets hold: twice the sets, found again as they come.
        ++namesSeenBits_;
        makeNamesSeen(std::size_t{2} << namesSeenBits_);
        namesMissed_ = 0;
        set = &namesSeen_[((key * 0x9E3779B97F4A7C15ull) >> (64 - namesSeenBits_)) * 2];
    }
    set[1] = set[0];
    NameSeen& e = set[0];
    e.text = name.data();
    e.field = f;
    e.version = fieldsVersion_;
    e.size = static_cast<std::uint32_t>(name.size());
    std::memcpy(e.kept, name.data(), kept);
    return f;
}

Field& DataSet::fieldByName(std::string_view name) const {
    if (Field* f = findField(name)) return *f;
    throw core::Exception((name_.empty() ? std::string() : name_ + ": ") + "Field '" + std::string(name) +
                          "' not found");
}

// Declared fields stay when the dataset closes, and makeFields() binds them to the columns at the
// next opening. That is why they can be added just while it is closed, and why names that differ
// in case alone are refused.
Field& DataSet::declareField(FieldDef def) {
    checkInactive();
    for (auto& f : declared_)
        if (sameName(f->fieldName(), def.name))
            throw core::Exception("Field '" + def.name + "' is declared twice");
    declared_.push_back(std::make_unique<Field>(*this, std::move(def)));
    return *declared_.back();
}

Field& DataSet::addCalculatedField(std::string name, FieldType type, int size) {
    FieldDef d;
    d.name = std::move(name);
    d.type = type;
    d.size = size;
    d.kind = FieldKind::Calculated;
    return declareField(std::move(d));
}

void DataSet::clearDeclaredFields() {
    checkInactive();
    // Entries of the name cache hold field pointers. The new version makes findField() ignore them
    // before the declared fields they may point to are destroyed.
    ++fieldsVersion_;
    fields_.clear();
    byName_.clear();
    declared_.clear();
}

std::vector<std::string> DataSet::fieldNames() const {
    std::vector<std::string> r;
    for (Field* f : fields_) r.push_back(f->fieldName());
    return r;
}

// ---------------------------------------------------------------------------
// Loading

namespace {
// `b` a column of the result, `a` the def of the field made for it (whose
// type the values may have told since).
bool sameColumn(const FieldDef& a, bool typeFromValues, const FieldDef& b) {
    // Name and origin are compared exactly, letter case included. A type learned from values still
    // counts as the same when the column again comes without one.
    return (a.type == b.type || (typeFromValues && b.type == FieldType::Unknown)) && a.size == b.size &&
           a.precision == b.precision && a.scale == b.scale && a.kind == b.kind && a.name == b.name &&
           a.origin == b.origin;
}
} // namespace

void DataSet::beginLoad(const std::vector<FieldDef>& columns) { beginLoad(columns, 0); }

// Decides between keeping the fields of the last opening and building them anew. Kept fields leave
// Field pointers and the name cache valid; a rebuild raises fieldsVersion_ first, which puts the
// cached names out of use. A columnsId of 0 means the columns have no identity to go by and are
// compared one by one.
void DataSet::beginLoad(const std::vector<FieldDef>& columns, std::uint64_t columnsId) {
    // The same columns as the last opening (a reopen): the fields stay as they
    // are, and so does fieldsVersion_ (a field found by name is still the one).
    if (declared_.empty() && !fields_.empty() && fields_.size() == columns.size() && dynamic_.size() == columns.size()) {
        // The same non-zero id as at the last load, with no change of fields since, stands for
        // equal columns and spares the comparison.
        bool same = columnsId != 0 && columnsId == loadedColumnsId_ && fieldsVersion_ == loadedVersion_;
        if (!same) {
            same = true;
            for (std::size_t i = 0; i < columns.size() && same; ++i)
                same = fields_[i] == dynamic_[i].get() &&
                       sameColumn(fields_[i]->def_, fields_[i]->typeFromValues_, columns[i]);
        }
        if (same) {
            // (fields_ holds exactly the columns' fields here.)
            loadTypeKnown_.resize(fields_.size());
            for (std::size_t i = 0; i < columns.size(); ++i) {
                Field& f = *fields_[i];
                if (columns[i].required) f.def_.required = true;
                // A type the values told is told again by this opening's values.
                if (f.typeFromValues_) f.def_.type = FieldType::Unknown;
                loadTypeKnown_[i] = f.def_.type != FieldType::Unknown;
            }
            loadedColumnsId_ = columnsId;
            loadedVersion_ = fieldsVersion_;
            compactOk_ = !(filtered_ && onFilterRecord) && packable(fields_.size());
            return;
        }
    }
    ++fieldsVersion_;
    loadedColumnsId_ = 0;
    try {
        makeFields(columns);
    } catch (...) {
        // Fields already taken from dynamic_ went with the failed list: none is kept.
        fields_.clear();
        dynamic_.clear();
        byName_.clear();
        dataFieldCount_ = 0;
        throw;
    }
    for (int i = 0; i < dataFieldCount_; ++i) {
        Field& f = *fields_[static_cast<std::size_t>(i)];
        // Remembers which types the result left open, so that a later opening with the same
        // columns can set them back to Unknown and learn them again.
        f.typeFromValues_ = f.def_.type == FieldType::Unknown;
    }
    loadedColumnsId_ = columnsId;
    loadedVersion_ = fieldsVersion_;
}

// Matches the columns in order: a declared data field of that name first, then a field left from
// the last opening, else a new one. Reusing the old object keeps pointers to it valid and carries
// its required flag over. The lists are built aside and replace fields_ and dynamic_ once the
// checks have passed; old fields without a match are destroyed then.
void DataSet::makeFields(const std::vector<FieldDef>& columns) {
    detail::RecycledVector<Field*> next;
    detail::RecycledVector<std::unique_ptr<Field>> dynamic;
    next.reserve(columns.size() + declared_.size());
    for (const FieldDef& c : columns) {
        Field* f = nullptr;
        for (auto& d : declared_)
            if (d->kind() == FieldKind::Data && sameName(d->fieldName(), c.name)) f = d.get();
        if (f) {
            // What the declaration states wins, and the column fills in what was left open, such
            // as a size of 0 or a negative scale. The origin comes from the column in any case.
            if (f->def_.type == FieldType::Unknown) f->def_.type = c.type;
            if (f->def_.size == 0) f->def_.size = c.size;
            if (f->def_.precision == 0) f->def_.precision = c.precision;
            if (f->def_.scale < 0) f->def_.scale = c.scale;
            f->def_.origin = c.origin;
        } else {
            for (auto& old : dynamic_)
                if (old && sameName(old->fieldName(), c.name)) {
                    const bool required = old->def_.required;
                    old->def_ = c;
                    old->def_.required = required || c.required;
                    dynamic.push_back(std::move(old));
                    f = dynamic.back().get();
                    break;
                }
            if (!f) {
                dynamic.push_back(std::make_unique<Field>(*this, c));
                next.push_back(dynamic.back().get());
                continue;   // (a new field cannot be in the list yet)
            }
        }
        // Two columns of one name would bind the same declared field twice, and a field has just
        // one index.
        for (Field* seen : next)
            if (seen == f) throw core::Exception("Duplicate field name '" + c.name + "'");
        next.push_back(f);
    }
    for (auto& d : declared_) {
        // A calculated field has no column to find. A declared data field must have one, so a
        // missing column fails the opening here rather than at the first read.
        if (d->kind() == FieldKind::Calculated) continue;
        if (std::find(next.begin(), next.end(), d.get()) == next.end())
            throw core::Exception((name_.empty() ? std::string() : name_ + ": ") + "Field '" +
                                  d->fieldName() + "' not found");
    }
    // Taken before the calculated fields are appended. The rest of the code relies on this split:
    // positions below dataFieldCount_ come from the result, the later ones from onCalcFields.
    dataFieldCount_ = static_cast<int>(next.size());
    for (auto& d : declared_)
        if (d->kind() == FieldKind::Calculated) next.push_back(d.get());
    fields_ = std::move(next);
    dynamic_ = std::move(dynamic);
    for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i]->index_ = static_cast<int>(i);
    indexNames();
    // Compact rows hold data columns alone, so a calculated field rules them out. An active filter
    // event does too, because visibleRow() would unpack the rows at once to show them to it.
    compactOk_ = dataFieldCount_ == static_cast<int>(fields_.size()) && !(filtered_ && onFilterRecord) &&
                 packable(fields_.size());
    loadTypeKnown_.assign(fields_.size(), 1);
    for (int i = 0; i < dataFieldCount_; ++i)
        if (fields_[static_cast<std::size_t>(i)]->def_.type == FieldType::Unknown)
            loadTypeKnown_[static_cast<std::size_t>(i)] = 0;
}

// ---------------------------------------------------------------------------
// Compact rows

namespace {
constexpr std::size_t kTextBlock = 64 * 1024;
constexpr std::size_t kSpareBytes = 64 * 1024 * 1024;
} // namespace

// Lays build_ out for one row: three bytes per column for offsets and kinds, then the values. With
// 10 columns the values start at byte 30 and the buffer has at least 174 bytes, enough for ten
// 8-byte numbers and 64 more.
void DataSet::startRow() {
    const std::size_t width = static_cast<std::size_t>(dataFieldCount_);
    // The offsets and kinds, then room for a row of numbers to begin with.
    if (build_.size() < 3 * width + 8 * width + 64) build_.resize(3 * width + 8 * width + 64);
    buildData_ = 3 * width;
    loadColumn_ = 0;
}

// Doubles the buffer, or takes what is needed if that is more, so a long row doesn't resize it
// again and again. Pointers into build_ are invalid afterwards.
void DataSet::growBuild(std::size_t more) {
    build_.resize(std::max(build_.size() * 2, buildData_ + more));
}

void DataSet::endRow() {
    // Columns not given read as Null.
    while (loadColumn_ < dataFieldCount_) endCell(core::Variant::Kind::Null);
    if (rows_.size() == rows_.capacity()) growRowsFromShared();
    Row& r = rows_.emplace_back();
    // open() doesn't reset the row id, while fetchNo is the position in reading order and starts
    // again from 1. Bookmarks go by the id within one opening and by fetchNo after a reopening.
    r.id = nextRowId_++;
    r.fetchNo = ++fetchCount_;
    if (buildData_ > 0) {
        // The row is copied to the blocks with its exact size.
        char* const to = textSpace(buildData_);
        core::copyBytes(to, reinterpret_cast<const char*>(build_.data()), buildData_);
        r.packed = reinterpret_cast<const unsigned char*>(to);
    }
    loadColumn_ = 0;
}

inline char* DataSet::textSpace(std::size_t n) {
    // Space is handed out by moving a pointer, and nothing is given back singly; the blocks go
    // together in releaseBlocks(). Requests above a quarter of a block, 16 KiB, take the other
    // path even when they would fit.
    if (n <= textLeft_ && n <= kTextBlock / 4) {
        char* p = textNext_;
        textNext_ += n;
        textLeft_ -= n;
        return p;
    }
    return textSpaceElsewhere(n);
}

char* DataSet::textSpaceElsewhere(std::size_t n) {
    if (n > kTextBlock / 4) {
        // Long texts and rows get a block of their own (the current one stays in use).
        longTexts_.push_back(std::make_unique_for_overwrite<char[]>(n));
        return longTexts_.back().get();
    }
    // The current block is full: the next one.
    if (!spareTexts_.empty()) {
        textBlocks_.push_back(std::move(spareTexts_.back()));
        spareTexts_.pop_back();
    } else {
        textBlocks_.push_back(sharedTextBlock());
    }
    // The rest of the former block stays unused, which is less than 16 KiB. A fresh block of 64
    // KiB holds the largest request that gets here, so the call back into textSpace() succeeds at
    // once.
    textNext_ = textBlocks_.back().get();
    textLeft_ = kTextBlock;
    return textSpace(n);
}

// Stores a text or byte value in the row being built or, when it is long or the row is filling up,
// in the text blocks with a pointer and length in the row. An empty text counts as Null, while
// empty bytes keep their kind.
void DataSet::putCharsElsewhere(core::Variant::Kind kind, const char* p, std::size_t n) {
    if (n == 0 && kind == core::Variant::Kind::Text) {
        endCell(core::Variant::Kind::Null);
        return;
    }
    // In the row while the columns after it still fit beside it (none takes
    // more than kOutOfRowBytes), else out of the row.
    const std::size_t width = static_cast<std::size_t>(dataFieldCount_);
    const std::size_t after = width - static_cast<std::size_t>(loadColumn_) - 1;
    const std::size_t used = buildData_ - 3 * width;
    // Setting kOutOfRowBytes aside for each column still to come makes sure that it fits whatever
    // it holds. Without this, a row of many short texts could leave no room for its last columns.
    if (n <= kInRowChars && used + n + after * kOutOfRowBytes <= kMaxRowData) {
        if (buildData_ + n > build_.size()) growBuild(n);
        core::copyBytes(reinterpret_cast<char*>(build_.data()) + buildData_, p, n);
        buildData_ += n;
        endCell(kind);
        return;
    }
    char* const to = textSpace(n);
    core::copyBytes(to, p, n);
    const auto size = static_cast<std::uint32_t>(n);
    if (buildData_ + kOutOfRowBytes > build_.size()) growBuild(kOutOfRowBytes);
    // memcpy, because the place in the row need not be aligned for a pointer.
    std::memcpy(build_.data() + buildData_, &to, sizeof to);
    std::memcpy(build_.data() + buildData_ + sizeof to, &size, sizeof size);
    buildData_ += kOutOfRowBytes;
    endCell(kind, kOutOfRow);
}

// May run once no row points into the blocks any more, which is why its callers clear rows_ first.
// The kept row array counts against the same 64 MiB: an array of 16 MiB leaves 48 MiB, or 768
// blocks of 64 KiB.
void DataSet::releaseBlocks() {
    // The blocks go to the spares, as far as they fit; the rest is freed.
    std::size_t budget = kSpareBytes;
    const std::size_t rowBytes = rows_.capacity() * sizeof(Row);
    budget -= std::min(budget, rowBytes);
    std::size_t held = spareTexts_.size() * kTextBlock;
    for (auto& b : textBlocks_) {
        if (held + kTextBlock > budget) break;
        held += kTextBlock;
        spareTexts_.push_back(std::move(b));
    }
    textBlocks_.clear();
    longTexts_.clear();
    textNext_ = nullptr;
    textLeft_ = 0;
}

// The shared spares: blocks, and the largest empty row array given;
// kSharedBytes at most.
// A dataset takes from them only once its own spares are used up, and gives
// its spares back when it is destroyed.
namespace {
constexpr std::size_t kSharedBytes = 64 * 1024 * 1024;
constexpr std::size_t kSharedRowsFrom = 4096;   // rows read before a row array is taken
} // namespace

// The members are to be touched while holding lock. bytes() takes the row array by its capacity,
// since the array itself is empty.
struct DataSet::SharedSpares {
    std::mutex lock;
    std::vector<std::unique_ptr<char[]>> texts;
    std::vector<Row> rows;   // empty, with its capacity
    std::size_t bytes() const { return texts.size() * kTextBlock + rows.capacity() * sizeof(Row); }
};

DataSet::SharedSpares& DataSet::sharedSpares() {
    // Never destroyed: datasets may go away during the program's own exit.
    static SharedSpares* spares = new SharedSpares;
    return *spares;
}

std::unique_ptr<char[]> DataSet::sharedTextBlock() {
    SharedSpares& sp = sharedSpares();
    {
        std::lock_guard<std::mutex> g(sp.lock);
        if (!sp.texts.empty()) {
            auto b = std::move(sp.texts.back());
            sp.texts.pop_back();
            return b;
        }
    }
    return std::make_unique_for_overwrite<char[]>(kTextBlock);
}

void DataSet::growRowsFromShared() {
    // Small results grow their own array; a large one takes a larger array
    // left by another dataset instead of growing into fresh memory.
    if (rows_.size() < kSharedRowsFrom) return;
    SharedSpares& sp = sharedSpares();
    std::vector<Row> larger;
    {
        std::lock_guard<std::mutex> g(sp.lock);
        // An array of equal capacity would gain nothing, as the one in use is full and the next
        // row needs a place.
        if (sp.rows.capacity() <= rows_.capacity()) return;
        larger.swap(sp.rows);
    }
    // The rows move into the larger array and the swap makes it the dataset's own; the smaller one
    // is freed on return. References to rows taken earlier are no longer valid.
    larger.insert(larger.end(), std::make_move_iterator(rows_.begin()), std::make_move_iterator(rows_.end()));
    rows_.swap(larger);
}

void DataSet::leaveSpares() {
    if (active()) return;   // the blocks still hold rows
    rows_.clear();
    // A row array too small for a large result to take is not worth the lock.
    if (spareTexts_.empty() && rows_.capacity() <= kSharedRowsFrom) return;
    SharedSpares& sp = sharedSpares();
    std::lock_guard<std::mutex> g(sp.lock);
    // One row array is kept, the larger of the two. The shared array is taken out of the sum first
    // because the swap replaces it: with 60 MiB held, 10 of them rows, an array of 12 MiB gives 62
    // and is accepted.
    if (rows_.capacity() > sp.rows.capacity() &&
        sp.bytes() - sp.rows.capacity() * sizeof(Row) + rows_.capacity() * sizeof(Row) <= kSharedBytes)
        sp.rows.swap(rows_);
    for (auto& b : spareTexts_) {
        if (sp.bytes() + kTextBlock > kSharedBytes) break;
        sp.texts.push_back(std::move(b));
    }
    spareTexts_.clear();
}

// Reads one stored value without building a variant: numbers and dates as raw bits, texts and
// bytes as characters, Null by its kind alone. A caller can reuse one string from value to value.
// A negative index becomes a huge unsigned one and so also answers false.
bool DataSet::StoredRow::read(int index, core::Variant::Kind& kind, std::uint64_t& bits, std::string& chars) const {
    if (static_cast<std::size_t>(index) >= count) return false;
    chars.clear();
    bits = 0;
    if (packed) {
        const Cell c = packedCell(packed, count, static_cast<std::size_t>(index));
        kind = c.kind;
        if (kind == core::Variant::Kind::Text || kind == core::Variant::Kind::Bytes) chars.assign(c.p, c.size);
        else if (kind != core::Variant::Kind::Null) bits = cellBits(c);
        return true;
    }
    const core::Variant& v = values[index];
    kind = v.kind();
    if (kind == core::Variant::Kind::Text) chars = v.text();
    else if (kind == core::Variant::Kind::Bytes) chars = bytesView(v);
    else if (kind != core::Variant::Kind::Null) bits = v.bits();
    return true;
}

// Turns a packed cell back into a variant. A kind not listed here reads as Null, so a kind newly
// allowed in packed rows needs its own case or its values would be lost.
core::Variant DataSet::cellValue(const Cell& c) {
    switch (c.kind) {
    case core::Variant::Kind::Int64: return core::Variant(static_cast<long long>(c.i));
    case core::Variant::Kind::Float: return core::Variant(c.d);
    case core::Variant::Kind::DateTime: return core::Variant::dateTime(c.d);
    case core::Variant::Kind::Text: return core::Variant(std::string_view(c.p, c.size));
    case core::Variant::Kind::Bytes: {
        const auto* b = reinterpret_cast<const std::uint8_t*>(c.p);
        return core::Variant(core::Bytes(b, b + c.size));
    }
    default: return {};
    }
}

// Unpacks a compact row the first time its variants are needed and keeps them. The const_cast is
// for that: the row reads the same before and after. The vector is complete before packed is
// cleared, so an exception on the way leaves the compact form in use. Calculated fields get Null
// places at the end.
std::vector<core::Variant>& DataSet::valuesOf(const Row& row) const {
    Row& r = const_cast<Row&>(row);
    if (r.packed) {
        std::vector<core::Variant> v;
        v.reserve(fields_.size());
        const auto width = static_cast<std::size_t>(dataFieldCount_);
        for (std::size_t i = 0; i < width; ++i) v.push_back(cellValue(packedCell(r.packed, width, i)));
        v.resize(fields_.size());
        r.values = std::move(v);
        r.packed = nullptr;
    }
    return r.values;
}

void DataSet::loadRow(std::vector<core::Variant>&& values) {
    Row& r = rows_.emplace_back();
    r.id = nextRowId_++;
    r.fetchNo = ++fetchCount_;
    r.values = std::move(values);
    r.values.resize(fields_.size());
}

// Works in three steps: the cursor and the open types are settled while still Inactive, then
// calculated fields and the filter run over the rows read, then the cursor is placed and listeners
// are told. A failure in the first two closes the cursor and raises, with no notice sent.
void DataSet::open() {
    if (active()) return;
    if (beforeOpen) beforeOpen(*this);
    rows_.clear();
    releaseBlocks();
    // An opening usually reads about as many rows as the one before.
    rows_.reserve(static_cast<std::size_t>(fetchCount_));
    cur_ = -1;
    // A new opening number makes earlier bookmarks fall back to their position in reading order.
    ++opening_;
    fetchCount_ = 0;
    buffer_.clear();
    modified_ = false;
    moreRows_ = false;
    try {
        openCursor();
        // Columns whose type only the values tell: read on until each shows a
        // value, for a few packets at most (a column empty in every row must
        // not read the whole result). Those still empty are texts until a row
        // read later brings a value (see settlePendingTypes).
        detail::RecycledVector<std::size_t> unknown;
        for (int i = 0; i < dataFieldCount_; ++i)
            if (!loadTypeKnown_[static_cast<std::size_t>(i)]) unknown.push_back(static_cast<std::size_t>(i));
        typePending_ = std::move(unknown);
        while (!typePending_.empty()) {
            // Called here because fetchRaw() leaves it out while the dataset is Inactive. Starting
            // again at row 0 costs little, as it looks just at the columns still without a value.
            settlePendingTypes(0);
            if (typePending_.empty() || rows_.size() >= kTypeScanRows || !fetchRaw(kPacketRows)) break;
        }
        for (std::size_t i : typePending_) fields_[i]->def_.type = FieldType::String;
        // A filter sees every row at once.
        if (filtered_ && onFilterRecord)
            while (fetchRaw(std::numeric_limits<int>::max())) {
            }
    } catch (...) {
        rows_.clear();
        moreRows_ = false;
        closeCursor();
        throw;
    }
    // Set without a notice: the events for calculated fields and the filter need an open dataset
    // to read from, but the rows and cursor aren't ready for listeners yet.
    state_ = DataSetState::Browse;
    try {
        calculateAll();
        for (Row& r : rows_) r.hidden = !visibleRow(r);
    } catch (...) {
        state_ = DataSetState::Inactive;
        rows_.clear();
        moreRows_ = false;
        closeCursor();
        throw;
    }
    recount();
    cur_ = firstVisible();
    bof_ = true;
    eof_ = cur_ < 0;
    notify(DataEvent::ActiveChanged);
    notify(DataEvent::StateChanged);
    notify(DataEvent::DataSetChanged);
    if (afterOpen) afterOpen(*this);
    if (afterScroll) afterScroll(*this);
}

// Closes without the beforeClose and afterClose events and swallows errors. The data sources are
// still notified.
void DataSet::closeQuietly() {
    quiet_ = true;
    try {
        close();
    } catch (...) {
    }
    quiet_ = false;
}

void DataSet::close() {
    if (!active()) return;
    if (beforeClose && !quiet_) beforeClose(*this);
    // A pending edit is thrown away, not posted. A caller that wants it saved has to post first,
    // as refresh() does through checkBrowseMode().
    if (isEditing()) {
        buffer_.clear();
        modified_ = false;
    }
    closeCursor();
    moreRows_ = false;
    typePending_.clear();
    rows_.clear();
    // The row array is kept for the next opening when it is small enough.
    if (rows_.capacity() * sizeof(Row) > kSpareBytes / 2) rows_.shrink_to_fit();
    releaseBlocks();
    cur_ = -1;
    visibleCount_ = hiddenCount_ = 0;
    bof_ = eof_ = true;
    state_ = DataSetState::Inactive;
    notify(DataEvent::StateChanged);
    notify(DataEvent::ActiveChanged);
    if (afterClose && !quiet_) afterClose(*this);
}

// Returns to the same record number, not to the same record. If the result has shrunk, the last
// row is taken: from row 8 with 5 rows now, min(8, 5) gives 5.
void DataSet::refresh() {
    checkActive();
    checkBrowseMode();
    const int n = recNo();
    close();
    open();
    if (n > 1) fetchVisible(n);
    if (n > 1 && visibleCount_ > 0) setRecNo(std::min(n, visibleCount_));
}

// ---------------------------------------------------------------------------
// Calculated fields and filter

void DataSet::calculate(std::vector<core::Variant>& values, int /*rowIndex*/) {
    if (!onCalcFields || dataFieldCount_ == fieldCount()) return;
    // Old results are wiped first, so a handler that sets a field just in some cases doesn't leave
    // the value of an earlier run.
    for (std::size_t i = static_cast<std::size_t>(dataFieldCount_); i < values.size(); ++i) values[i] = core::Variant();
    Restore<const std::vector<core::Variant>*> rp(peek_);
    Restore<std::vector<core::Variant>*> rc(calcTarget_);
    Restore<DataSetState> rs(state_);
    // peek_ makes field reads come from this row, calcTarget_ makes writeValue() store into it,
    // and the CalcFields state limits those writes to calculated fields. The guards restore the
    // three even when the handler throws, which lets this run in the middle of an edit.
    peek_ = &values;
    calcTarget_ = &values;
    state_ = DataSetState::CalcFields;
    onCalcFields(*this);
}

void DataSet::calculateAll() {
    if (!onCalcFields || dataFieldCount_ == fieldCount()) return;
    for (std::size_t i = 0; i < rows_.size(); ++i) calculate(valuesOf(rows_[i]), static_cast<int>(i));
}

// Answers whether a row belongs in view: a deleted one doesn't, others as the filter event says.
// peek_ points the fields at the row meanwhile, so the handler reads it as if it were the current
// one.
bool DataSet::visibleRow(const Row& r) {
    if (r.status == UpdateStatus::Deleted) return false;
    if (!filtered_ || !onFilterRecord) return true;
    Restore<const std::vector<core::Variant>*> rp(peek_);
    peek_ = &valuesOf(r);
    return onFilterRecord(*this);
}

void DataSet::setFiltered(bool f) {
    if (filtered_ == f) return;
    if (!active()) {
        filtered_ = f;
        return;
    }
    checkBrowseMode();
    filtered_ = f;
    // Rows not read yet are fetched first, since a filter works on the whole result. Switching it
    // off needs no reading, as rows that come later without a filter are visible anyway.
    if (f && onFilterRecord) fetchAllRows();
    for (Row& r : rows_) r.hidden = !visibleRow(r);
    recount();
    cur_ = firstVisible();
    bof_ = true;
    eof_ = cur_ < 0;
    notify(DataEvent::DataSetChanged);
    if (afterScroll) afterScroll(*this);
}

void DataSet::recount() {
    int v = 0;
    for (const Row& r : rows_)
        if (!r.hidden) ++v;
    visibleCount_ = v;
    hiddenCount_ = static_cast<int>(rows_.size()) - v;
}

int DataSet::firstVisible() { return nextVisible(-1); }

int DataSet::lastVisible() {
    fetchAllRows();
    return priorVisible(static_cast<int>(rows_.size()));
}

// Finds the next row in view after the given index, or -1 at the end of the result. A packet may
// consist of hidden rows alone, so the loop goes on from where it stopped until a row shows or
// nothing more comes. The row count is read anew because fetching grows rows_.
int DataSet::nextVisible(int from) {
    int i = from + 1;
    for (;;) {
        const int n = static_cast<int>(rows_.size());
        if (hiddenCount_ > 0)
            while (i < n && rows_[static_cast<std::size_t>(i)].hidden) ++i;
        if (i < n) return i;
        if (!fetchPacket()) return -1;
    }
}

// Goes back over rows already read, so it needs no fetch; -1 when none is left.
int DataSet::priorVisible(int from) const {
    int i = from - 1;
    if (hiddenCount_ > 0)
        while (i >= 0 && rows_[static_cast<std::size_t>(i)].hidden) --i;
    return i;
}

// ---------------------------------------------------------------------------
// Reading on demand

void DataSet::settlePendingTypes(std::size_t from) {
    // A column leaves the list at its first value that isn't Null, with the type that value tells,
    // and the search ends as soon as the list is empty.
    for (std::size_t at = from; at < rows_.size() && !typePending_.empty(); ++at)
        std::erase_if(typePending_, [&](std::size_t i) {
            const Row& r = rows_[at];
            const core::Variant::Kind k =
                r.packed ? packedKind(r.packed, static_cast<std::size_t>(dataFieldCount_), i) : r.values[i].kind();
            if (k == core::Variant::Kind::Null) return false;
            fields_[i]->def_.type = typeOfKind(k);
            return true;
        });
}

// Reads rows without calculating, filtering or counting them, which fetchPacket() adds. fetching_
// turns away a call made while another is still reading. A call that brings no row marks the end
// of the result.
bool DataSet::fetchRaw(int count) {
    if (!moreRows_ || fetching_) return false;
    const std::size_t before = rows_.size();
    fetching_ = true;
    try {
        fetchRows(count);
    } catch (...) {
        fetching_ = false;
        throw;
    }
    fetching_ = false;
    if (rows_.size() == before) moreRows_ = false;
    if (!typePending_.empty() && state_ != DataSetState::Inactive) settlePendingTypes(before);
    return rows_.size() > before;
}

// Returns true when at least one row was added, visible or not, so a caller that looks for visible
// rows has to check again.
bool DataSet::fetchPacket(int count) {
    const std::size_t before = rows_.size();
    bool added = false;
    try {
        added = fetchRaw(count);
    } catch (...) {
        // The rows read before the failure stay, counted as the others.
        if (rows_.size() > before) prepareFetched(before);
        throw;
    }
    if (!added) return false;
    prepareFetched(before);
    return true;
}

void DataSet::prepareFetched(std::size_t before) {
    const bool calc = onCalcFields && dataFieldCount_ != fieldCount();
    if (!calc && !(filtered_ && onFilterRecord)) {
        // Nothing to calculate or filter: rows just read are all visible as they are.
        visibleCount_ += static_cast<int>(rows_.size() - before);
        return;
    }
    int visible = 0;
    for (std::size_t i = before; i < rows_.size(); ++i) {
        Row& r = rows_[i];
        // Calculated fields come before the filter, which may read them.
        if (calc) calculate(valuesOf(r), static_cast<int>(i));
        r.hidden = !visibleRow(r);
        if (!r.hidden) ++visible;
    }
    visibleCount_ += visible;
    hiddenCount_ += static_cast<int>(rows_.size() - before) - visible;
}

// Const, because reading on doesn't change what the dataset stands for. rows_ grows nevertheless,
// so a reference to a row held across the call may become invalid.
void DataSet::fetchAllRows() const {
    auto* self = const_cast<DataSet*>(this);
    while (self->fetchPacket(std::numeric_limits<int>::max())) {
    }
}

void DataSet::fetchVisible(int n) const {
    while (visibleCount_ < n && fetchPacket()) {
    }
}

void DataSet::fetchAll() {
    checkActive();
    fetchAllRows();
}

// ---------------------------------------------------------------------------
// Value access

const core::Variant& DataSet::rawValueSlow(int index) const {
    // A row being looked at goes before the state: peek_ for one held as variants, peekIndex_ for
    // one that was compact when peekRow() began. After those come the edit buffer and then the
    // current row. An index past the end reads as the shared Null.
    if (peek_) return static_cast<std::size_t>(index) < peek_->size() ? (*peek_)[static_cast<std::size_t>(index)] : kNull;
    if (peekIndex_ >= 0) {
        const auto& v = valuesOf(rows_[static_cast<std::size_t>(peekIndex_)]);
        return static_cast<std::size_t>(index) < v.size() ? v[static_cast<std::size_t>(index)] : kNull;
    }
    switch (state_) {
    case DataSetState::Inactive: checkActive(); return kNull;
    case DataSetState::Edit:
    case DataSetState::Insert:
        return static_cast<std::size_t>(index) < buffer_.size() ? buffer_[static_cast<std::size_t>(index)] : kNull;
    default:
        if (cur_ < 0) return kNull;
        {
            const auto& v = valuesOf(rows_[static_cast<std::size_t>(cur_)]);
            return static_cast<std::size_t>(index) < v.size() ? v[static_cast<std::size_t>(index)] : kNull;
        }
    }
}

// The value as it was read, without changes cached since or waiting in the buffer. original is
// empty until a row is changed, and until then the stored value is the old one. Rows marked
// Inserted have no old values and give Null.
core::Variant DataSet::oldValueOf(int index) const {
    checkActive();
    if (state_ == DataSetState::Insert || cur_ < 0) return {};
    const Row& r = rows_[static_cast<std::size_t>(cur_)];
    if (r.status == UpdateStatus::Inserted) return {};
    if (r.original.empty()) return valueAt(r, static_cast<std::size_t>(index));
    const auto& v = r.original;
    return static_cast<std::size_t>(index) < v.size() ? v[static_cast<std::size_t>(index)] : core::Variant();
}

core::Variant DataSet::curValueOf(int index) const {
    checkActive();
    if (state_ == DataSetState::Insert || cur_ < 0) return {};
    return valueAt(rows_[static_cast<std::size_t>(cur_)], static_cast<std::size_t>(index));
}

// Writes a field into the row being calculated or into the edit buffer, whichever the state
// allows. After storing, the calculated fields are worked out before onChange runs and the sources
// are told, so both see values that go together.
void DataSet::writeValue(Field& f, const core::Variant& v) {
    if (state_ == DataSetState::CalcFields && calcTarget_) {
        if (!f.isCalculated()) throw core::Exception("Field '" + f.fieldName() + "' cannot be modified");
        (*calcTarget_)[static_cast<std::size_t>(f.index())] = v;
        return;
    }
    if (peeking_) throw core::Exception("Field '" + f.fieldName() + "' cannot be modified");
    if (!isEditing())
        throw core::Exception((name_.empty() ? std::string() : name_ + ": ") +
                              "Dataset not in edit or insert mode");
    if (f.readOnly()) throw core::Exception("Field '" + f.fieldName() + "' cannot be modified");
    core::Variant& slot = buffer_[static_cast<std::size_t>(f.index())];
    if (f.onValidate) {
        // onValidate reads the field and must find the new value there, so it is stored first and
        // put back if the handler throws.
        core::Variant previous = slot;
        slot = v;
        try {
            f.onValidate(f);
        } catch (...) {
            slot = std::move(previous);
            throw;
        }
    } else {
        slot = v;
    }
    if (f.isBlob()) f.blobModified_ = true;
    modified_ = true;
    // Skipped when a calculated field was written directly, since calculate() wipes those fields
    // and the value just set would be lost.
    if (!f.isCalculated()) calculate(buffer_, cur_);
    if (f.onChange) f.onChange(f);
    notify(DataEvent::RecordChanged, &f);
}

// Returns v itself when its values already have the form of their fields, else a converted copy in
// scratch. Both have to outlive the use of the result, and two calls in one expression need two
// scratch vectors.
const std::vector<core::Variant>& DataSet::normalizedValues(const std::vector<core::Variant>& v,
                                                             std::vector<core::Variant>& scratch) const {
    // Rows are stored normalized nearly always: then they go as they are.
    bool asTheyAre = v.size() == fields_.size();
    for (std::size_t i = 0; i < v.size() && asTheyAre; ++i) asTheyAre = fields_[i]->isNormalized(v[i]);
    if (asTheyAre) return v;
    scratch.clear();
    scratch.reserve(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i)
        scratch.push_back(i < v.size() ? fields_[i]->normalize(v[i]) : core::Variant());
    return scratch;
}

// ---------------------------------------------------------------------------
// Navigation

void DataSet::doScroll(int target, bool setBof, bool setEof) {
    cur_ = target;
    // A negative target means that no row is in view; the cursor is then at the start and at the
    // end at once.
    bof_ = setBof || target < 0;
    eof_ = setEof || target < 0;
    notify(DataEvent::Scrolled);
    if (afterScroll) afterScroll(*this);
}

void DataSet::first() {
    checkActive();
    checkBrowseMode();
    if (beforeScroll) beforeScroll(*this);
    doScroll(firstVisible(), true, false);
}

void DataSet::last() {
    checkActive();
    checkBrowseMode();
    if (beforeScroll) beforeScroll(*this);
    doScroll(lastVisible(), false, true);
}

void DataSet::next() {
    checkActive();
    checkBrowseMode();
    if (eof_) return;
    if (beforeScroll) beforeScroll(*this);
    const int n = nextVisible(cur_);
    if (n < 0) {
        // At the last row the cursor stays and eof_ is set, with no scroll notice. A loop that
        // runs until the end thus handles the last row before it stops.
        eof_ = true;
        return;
    }
    doScroll(n, false, false);
}

void DataSet::prior() {
    checkActive();
    checkBrowseMode();
    if (bof_) return;
    if (beforeScroll) beforeScroll(*this);
    const int p = cur_ < 0 ? -1 : priorVisible(cur_);
    if (p < 0) {
        bof_ = true;
        return;
    }
    doScroll(p, false, false);
}

// Moves over visible rows and returns how many it passed, negative when going back. Asked for 5
// from the third of five rows, it steps to the fourth and fifth, finds no more, sets eof_ and
// returns 2. Listeners get one scroll notice for the whole move.
int DataSet::moveBy(int distance) {
    checkActive();
    checkBrowseMode();
    if (distance == 0 || cur_ < 0) return 0;
    if ((distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
    if (beforeScroll) beforeScroll(*this);
    int moved = 0;
    int at = cur_;
    bool hitEnd = false;
    while (moved != distance) {
        const int n = distance > 0 ? nextVisible(at) : priorVisible(at);
        if (n < 0) {
            hitEnd = true;
            break;
        }
        at = n;
        moved += distance > 0 ? 1 : -1;
    }
    if (moved == 0) {
        if (distance > 0) eof_ = true; else bof_ = true;
        return 0;
    }
    doScroll(at, hitEnd && distance < 0, hitEnd && distance > 0);
    return moved;
}

// Returns the visible rows gained. That can be more than count, since whole packets are read, or
// fewer at the end of the result.
int DataSet::fetchMore(int count) {
    if (!canFetchMore()) return 0;
    const int before = visibleCount_;
    // Enough raw rows for `count` visible ones, or the end.
    while (visibleCount_ - before < count && fetchPacket(std::max(count, kPacketRows))) {
    }
    return visibleCount_ - before;
}

int DataSet::recordCount() const {
    checkActive();
    fetchAllRows();
    return visibleCount_;
}

// Counts visible rows from 1 and gives 0 without a row. With index 0 hidden and the cursor at
// index 2, the loop counts index 1 and the answer is 2. During an insert it is the number the new
// row will have.
int DataSet::recNo() const {
    checkActive();
    const int at = state_ == DataSetState::Insert ? insertAt_ : cur_;
    if (at < 0) return 0;
    if (hiddenCount_ == 0) return at + 1;
    int n = 0;
    for (int i = 0; i < at && i < static_cast<int>(rows_.size()); ++i)
        if (!rows_[static_cast<std::size_t>(i)].hidden) ++n;
    return n + 1;
}

// A number outside the visible rows is ignored, and going to the current row sends no events.
void DataSet::setRecNo(int n) {
    checkActive();
    checkBrowseMode();
    if (n >= 1) fetchVisible(n);
    if (n < 1 || n > visibleCount_) return;
    int seen = 0;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        if (rows_[static_cast<std::size_t>(i)].hidden) continue;
        if (++seen == n) {
            if (i == cur_) return;
            if (beforeScroll) beforeScroll(*this);
            doScroll(i, false, false);
            return;
        }
    }
}

Bookmark DataSet::bookmark() const {
    checkActive();
    // While a row is peeked at, the bookmark is that row's, as the fields are.
    const int at = peeking_ ? peekIndex_ : state_ == DataSetState::Insert ? -1 : cur_;
    if (at < 0) return {};
    const Row& r = rows_[static_cast<std::size_t>(at)];
    return {r.id, r.fetchNo, opening_};
}

// Matches by row id within the opening the bookmark comes from, else by position in reading order.
// With fetchNo 250 after a reopening that has read 100 rows, packets are read until 250 have come
// or the result ends. A row now hidden answers -1, as does an invalid bookmark.
int DataSet::findBookmark(const Bookmark& b) const {
    if (!b.valid()) return -1;
    // A bookmark of an earlier opening names a position that may not be read yet.
    if (b.opening != opening_ && b.fetchNo != 0)
        while (fetchCount_ < b.fetchNo && fetchPacket()) {
        }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        if (b.opening == opening_ ? r.id == b.rowId : (b.fetchNo != 0 && r.fetchNo == b.fetchNo))
            return r.hidden ? -1 : static_cast<int>(i);
    }
    return -1;
}

bool DataSet::bookmarkValid(const Bookmark& b) const {
    return active() && findBookmark(b) >= 0;
}

void DataSet::gotoBookmark(const Bookmark& b) {
    checkActive();
    checkBrowseMode();
    // Searched after checkBrowseMode(), because posting a pending insert shifts the indexes of the
    // rows behind it.
    const int i = findBookmark(b);
    if (i < 0) throw core::Exception("Record not found");
    if (beforeScroll) beforeScroll(*this);
    doScroll(i, false, false);
}

// Compares the row with one wanted value per field, and all have to agree. Numbers and texts are
// first compared straight from storage; what that path can't decide is normalized and compared by
// the type of the field. An empty wanted text counts as Null, and Null matches just Null.
bool DataSet::matches(const Row& r, const std::vector<int>& idx, const std::vector<core::Variant>& values,
                      LocateOptions o) const {
    using K = core::Variant::Kind;
    for (std::size_t k = 0; k < idx.size(); ++k) {
        const Field& f = *fields_[static_cast<std::size_t>(idx[k])];
        const core::Variant& want = values[k];
        const bool wantNull = want.isNull() || (want.isText() && want.text().empty());
        // The plain cases straight from the stored value (packed or a variant),
        // as the general comparison below would decide them.
        Cell c;
        bool plain = false;
        if (r.packed) {
            if (idx[k] < dataFieldCount_) {
                c = packedCell(r.packed, static_cast<std::size_t>(dataFieldCount_), static_cast<std::size_t>(idx[k]));
                plain = true;
            }
        } else if (static_cast<std::size_t>(idx[k]) < r.values.size()) {
            const core::Variant& v = r.values[static_cast<std::size_t>(idx[k])];
            plain = true;
            if (v.isNull()) {
                c.kind = K::Null;
            } else if (v.isText()) {
                c.kind = v.text().empty() ? K::Null : K::Text;
                c.p = v.text().data();
                c.size = static_cast<std::uint32_t>(v.text().size());
                // (An empty text is Null for text fields; others are left to the general comparison.)
                plain = !v.text().empty() || f.dataType() == FieldType::String || f.dataType() == FieldType::Memo;
            } else if (v.kind() == K::Float) {
                c.kind = K::Float;
                c.d = v.toDouble();
            } else {
                plain = false;
            }
        }
        // (Other values are left to the general comparison: normalizing them may fail.)
        const FieldType t = f.dataType();
        if (plain && c.kind != K::Null)
            plain = c.kind == K::Float ? t == FieldType::Float
                                       : c.kind == K::Text && (t == FieldType::String || t == FieldType::Memo);
        if (plain) {
            if (c.kind == K::Null || wantNull) {
                if ((c.kind == K::Null) != wantNull) return false;
                continue;
            }
            if (c.kind == K::Float && t == FieldType::Float &&
                (want.kind() == K::Float || want.kind() == K::Integer || want.kind() == K::Int64)) {
                if (c.d != want.toDouble()) return false;
                continue;
            }
            if (c.kind == K::Text && (t == FieldType::String || t == FieldType::Memo) && want.isText() &&
                !o.caseInsensitive) {
                const std::string_view x(c.p, c.size);
                const std::string_view y = want.text();
                // With partialKey the wanted text has to be the start of the stored one: "Ana"
                // finds "Ana Maria" because the first three bytes agree. Without it the two have
                // to be equal.
                if (o.partialKey ? x.substr(0, y.size()) != y : x != y) return false;
                continue;
            }
        }
        const core::Variant a = f.normalize(valueAt(r, static_cast<std::size_t>(idx[k])));
        if (a.isNull() || wantNull) {
            if (a.isNull() != wantNull) return false;
            continue;
        }
        try {
            if (f.dataType() == FieldType::String || f.dataType() == FieldType::Memo ||
                f.dataType() == FieldType::Unknown) {
                std::string x = a.toString();
                std::string y = want.toString();
                if (o.caseInsensitive) {
                    x = core::upper(x);
                    y = core::upper(y);
                }
                if (o.partialKey ? x.compare(0, y.size(), y) != 0 : x != y) return false;
            } else if (isNumericType(f.dataType())) {
                if (a.toDouble() != want.toDouble()) return false;
            } else if (isDateType(f.dataType())) {
                if (a.toDateTime() != want.toDateTime()) return false;
            } else if (a != f.normalize(want)) {
                return false;
            }
        } catch (const core::ConvertError&) {
            // A value that can't be converted for the comparison, such as letters sought in a
            // number field, means no match rather than an error.
            return false;
        }
    }
    return true;
}

// Returns the index of the first visible match, or -1, searching from the first row and not from
// the cursor. The names are resolved to positions before the search, so an unknown field raises
// even when there are no rows.
int DataSet::findRow(std::string_view fieldNames, const std::vector<core::Variant>& values, LocateOptions o,
                     std::vector<int>* idxOut) const {
    std::vector<int> idx;
    if (values.size() == 1 && fieldNames.find(';') == std::string_view::npos &&
        !core::trimmedView(fieldNames).empty()) {
        // One field (the usual search): its name as given, without a list of names.
        idx.push_back(fieldByName(core::trimmedView(fieldNames)).index());
    } else {
        const std::vector<std::string> names = splitNames(fieldNames);
        if (names.empty() || names.size() != values.size())
            throw core::Exception("Locate needs one value per field");
        for (const auto& n : names) idx.push_back(fieldByName(n).index());
    }
    // Past the rows read, the next packets are read as the search goes.
    for (std::size_t i = 0; i < rows_.size() || fetchPacket(); ++i) {
        if (rows_[i].hidden) continue;
        if (matches(rows_[i], idx, values, o)) {
            if (idxOut) *idxOut = idx;
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool DataSet::locate(std::string_view fieldNames, const std::vector<core::Variant>& values, LocateOptions o) {
    checkActive();
    checkBrowseMode();
    const int i = findRow(fieldNames, values, o, nullptr);
    if (i < 0) return false;
    if (beforeScroll) beforeScroll(*this);
    doScroll(i, false, false);
    return true;
}

bool DataSet::locate(std::string_view fieldName, const core::Variant& value, LocateOptions o) {
    return locate(fieldName, std::vector<core::Variant>{value}, o);
}

// Searches like locate() but leaves the cursor and a pending edit alone and sends no scroll
// events. Null comes back both when no row matches and when the field found is Null.
core::Variant DataSet::lookup(std::string_view keyFields, const std::vector<core::Variant>& keyValues,
                              std::string_view resultField) {
    checkActive();
    const int i = findRow(keyFields, keyValues, {}, nullptr);
    if (i < 0) return {};
    const Field& f = fieldByName(resultField);
    return f.normalize(valueAt(rows_[static_cast<std::size_t>(i)], static_cast<std::size_t>(f.index())));
}

// ---------------------------------------------------------------------------
// Editing

bool DataSet::canModify() const {
    // A change needs a place to go: the cache of updates or an object that writes it out.
    return active() && !readOnly_ && (cachedUpdates_ || updateObject_ != nullptr);
}

static void refuseReadOnly(const std::string& name) {
    throw core::Exception((name.empty() ? std::string() : name + ": ") + "Cannot modify a read-only dataset");
}

// Copies the current row into buffer_, where writeValue() works until post() or cancel(); the
// stored values stay as they are meanwhile. With no row in view it starts an insert instead.
void DataSet::edit() {
    checkActive();
    if (isEditing()) return;
    if (visibleCount_ == 0 || cur_ < 0) {
        insert();
        return;
    }
    if (!canModify()) refuseReadOnly(name_);
    if (beforeEdit) beforeEdit(*this);
    const Row& row = rows_[static_cast<std::size_t>(cur_)];
    if (row.packed) {
        // A compact row stays compact until a post changes it.
        buffer_.clear();
        buffer_.reserve(fields_.size());
        const auto width = static_cast<std::size_t>(dataFieldCount_);
        for (std::size_t i = 0; i < width; ++i) buffer_.push_back(cellValue(packedCell(row.packed, width, i)));
        buffer_.resize(fields_.size());
    } else {
        buffer_ = row.values;   // into the buffer's memory of the last edit
    }
    resetFieldFlags();
    modified_ = false;
    setState(DataSetState::Edit);
    if (afterEdit) afterEdit(*this);
}

void DataSet::insert() { beginInsert(false); }
void DataSet::append() { beginInsert(true); }

void DataSet::beginInsert(bool atEnd) {
    checkActive();
    checkBrowseMode();
    if (!canModify()) refuseReadOnly(name_);
    if (atEnd) fetchAllRows();   // the new row goes after the last one
    if (beforeInsert) beforeInsert(*this);
    if (beforeScroll) beforeScroll(*this);
    // insert() puts the new row before the current one; append(), or having no current row, puts
    // it at the end. cur_ keeps its place until post(), so cancel() can return to that row.
    insertAt_ = (atEnd || cur_ < 0) ? static_cast<int>(rows_.size()) : cur_;
    buffer_.assign(fields_.size(), core::Variant());
    resetFieldFlags();
    modified_ = false;
    setState(DataSetState::Insert);
    try {
        if (onNewRecord) onNewRecord(*this);
        calculate(buffer_, -1);
    } catch (...) {
        buffer_.clear();
        setState(DataSetState::Browse);
        throw;
    }
    // Defaults set by onNewRecord don't count as a change. A new row that nobody has written to
    // since is cancelled, not posted, when checkBrowseMode() runs.
    modified_ = false;
    bof_ = eof_ = false;
    notify(DataEvent::DataSetChanged);
    if (afterInsert) afterInsert(*this);
    if (afterScroll) afterScroll(*this);
}

void DataSet::updateRecord() {
    if (!isEditing()) return;
    notify(DataEvent::UpdateRecord);
}

// Ends a pending edit before an action that needs the rows at rest. updateRecord() comes first so
// that controls can hand over what they still hold, which may set modified_; then a changed row is
// posted and an unchanged one cancelled. An error from post() also stops the caller's action.
void DataSet::checkBrowseMode() {
    checkActive();
    if (!isEditing()) return;
    updateRecord();
    if (modified_) post();
    else cancel();
}

void DataSet::writeThrough(UpdateKind kind, const std::vector<core::Variant>& current,
                           const std::vector<core::Variant>& original) {
    if (!updateObject_) refuseReadOnly(name_);
    updateObject_->beginApply(*this);
    try {
        updateObject_->apply(*this, kind, current, original);
    } catch (...) {
        // Called after a failure as well, so that what beginApply() started is closed in both
        // cases.
        updateObject_->endApply(*this);
        throw;
    }
    updateObject_->endApply(*this);
}

// Checks required fields, writes the change out when updates aren't cached, and stores the buffer
// in the row after that. If a check or the write throws, row and buffer are kept and the dataset
// is still in Edit or Insert, so the values can be corrected and posted again.
void DataSet::post() {
    checkActive();
    if (!isEditing()) return;
    updateRecord();
    if (beforePost) beforePost(*this);
    if (!isEditing()) return;   // the event posted or cancelled by itself
    for (int i = 0; i < dataFieldCount_; ++i) {
        const Field& f = *fields_[static_cast<std::size_t>(i)];
        if (f.required() && !f.readOnly() && f.normalize(buffer_[static_cast<std::size_t>(i)]).isNull())
            throw core::Exception("Field '" + f.displayLabel() + "' must have a value");
    }
    if (state_ == DataSetState::Edit) {
        Row& r = rows_[static_cast<std::size_t>(cur_)];
        // Unpacks a compact row, whose values vector is empty until then and is needed below as
        // the original.
        valuesOf(r);
        if (!cachedUpdates_) {
            std::vector<core::Variant> s1, s2;
            writeThrough(UpdateKind::Modify, normalizedValues(buffer_, s1), normalizedValues(r.values, s2));
        }
        // original is set at the first change alone. A value read as 1, then posted as 2 and as 3,
        // keeps 1 in original and 3 in values, so the update object is given what was read.
        if (cachedUpdates_ && r.status == UpdateStatus::Unmodified) {
            // The values as read become the original ones: moved, not copied.
            r.original = std::move(r.values);
            r.status = UpdateStatus::Modified;
            r.values = std::move(buffer_);
        } else {
            // The replaced values leave their memory to the next edit's buffer.
            r.values.swap(buffer_);
        }
        calculate(r.values, cur_);
    } else {
        if (!cachedUpdates_) {
            std::vector<core::Variant> s1;
            writeThrough(UpdateKind::Insert, normalizedValues(buffer_, s1),
                         std::vector<core::Variant>(fields_.size()));
        }
        Row r;
        r.id = nextRowId_++;
        r.values = std::move(buffer_);
        r.status = cachedUpdates_ ? UpdateStatus::Inserted : UpdateStatus::Unmodified;
        const int at = std::clamp(insertAt_, 0, static_cast<int>(rows_.size()));
        rows_.insert(rows_.begin() + at, std::move(r));
        cur_ = at;
        calculate(rows_[static_cast<std::size_t>(cur_)].values, cur_);
        recount();
    }
    buffer_.clear();
    modified_ = false;
    bof_ = eof_ = false;
    setState(DataSetState::Browse);
    notify(DataEvent::DataSetChanged);
    if (afterPost) afterPost(*this);
}

void DataSet::cancel() {
    checkActive();
    if (!isEditing()) return;
    if (beforeCancel) beforeCancel(*this);
    const bool wasInsert = state_ == DataSetState::Insert;
    buffer_.clear();
    modified_ = false;
    resetFieldFlags();
    bof_ = eof_ = cur_ < 0;
    setState(DataSetState::Browse);
    notify(DataEvent::DataSetChanged);
    if (afterCancel) afterCancel(*this);
    // Leaving an insert takes the view from the new row back to the one cur_ kept, which counts as
    // a scroll; leaving an edit doesn't.
    if (wasInsert && afterScroll) afterScroll(*this);
}

// Deletes the current row, or gives up a row being inserted. Without cached updates the update
// object deletes it first, and it leaves rows_ after that succeeds. With them it stays, hidden and
// marked Deleted, for applyUpdates() and undeleteRecord(); a row that was itself a cached insert
// is just dropped.
void DataSet::remove() {
    checkActive();
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (visibleCount_ == 0 || cur_ < 0)
        throw core::Exception((name_.empty() ? std::string() : name_ + ": ") +
                              "Cannot perform this operation on an empty dataset");
    if (!canModify()) refuseReadOnly(name_);
    if (beforeDelete) beforeDelete(*this);
    if (beforeScroll) beforeScroll(*this);
    Row& r = rows_[static_cast<std::size_t>(cur_)];
    valuesOf(r);
    int at = cur_;
    if (!cachedUpdates_) {
        std::vector<core::Variant> scratch;
        const auto& values = normalizedValues(r.values, scratch);
        writeThrough(UpdateKind::Delete, values, values);
        rows_.erase(rows_.begin() + at);
        // Moved back so that nextVisible() starts with the row that slid into the gap: removing
        // index 1 of three rows leaves at 0, and the search begins at index 1, the former index 2.
        --at;
    } else if (r.status == UpdateStatus::Inserted) {
        rows_.erase(rows_.begin() + at);
        --at;
    } else {
        if (r.status == UpdateStatus::Unmodified) r.original = r.values;
        r.statusBeforeDelete = r.status;
        r.status = UpdateStatus::Deleted;
        r.hidden = true;
    }
    recount();
    buffer_.clear();
    modified_ = false;
    state_ = DataSetState::Browse;
    int n = nextVisible(at);
    // No visible row follows, so the nearest one before is taken; -1 means the view is now empty.
    if (n < 0) n = priorVisible(at + 1);
    cur_ = n;
    bof_ = eof_ = n < 0;
    notify(DataEvent::StateChanged);
    notify(DataEvent::DataSetChanged);
    if (afterDelete) afterDelete(*this);
    if (afterScroll) afterScroll(*this);
}

// ---------------------------------------------------------------------------
// Cached updates

void DataSet::setCachedUpdates(bool on) {
    if (on == cachedUpdates_) return;
    if (active()) {
        checkBrowseMode();
        // Changes still in the cache would be stranded, since applyUpdates() refuses to run once
        // caching is off.
        if (!on && updatesPending())
            throw core::Exception("Cached updates are pending: apply or cancel them first");
    }
    cachedUpdates_ = on;
}

bool DataSet::updatesPending() const {
    if (state_ == DataSetState::Inactive) return false;
    for (const Row& r : rows_)
        if (r.status != UpdateStatus::Unmodified) return true;
    return false;
}

UpdateStatus DataSet::updateStatus() const {
    if (state_ == DataSetState::Insert) return UpdateStatus::Inserted;
    if (cur_ < 0 || !active()) return UpdateStatus::Unmodified;
    return rows_[static_cast<std::size_t>(cur_)].status;
}

// The update object reads the row's own vectors (or the scratch ones) for the
// length of the call; writing a row changes no row of this dataset.
void DataSet::applyRow(Row& r, UpdateKind kind, std::vector<core::Variant>& scratch1,
                       std::vector<core::Variant>& scratch2) {
    // An object that normalizes by itself gets the stored vectors directly; for others the values
    // are first brought into the form of their fields.
    if (updateObject_->normalizesValues()) {
        const std::vector<core::Variant>& stored = valuesOf(r);
        if (r.status == UpdateStatus::Inserted) {
            scratch2.clear();   // an inserted row has no original values: all Null
            updateObject_->apply(*this, kind, stored, scratch2);
        } else {
            updateObject_->apply(*this, kind, stored, r.original.empty() ? r.values : r.original.get());
        }
        return;
    }
    const std::vector<core::Variant>& current = normalizedValues(valuesOf(r), scratch1);
    if (r.status == UpdateStatus::Inserted) {
        scratch2.assign(fields_.size(), core::Variant());
        updateObject_->apply(*this, kind, current, scratch2);
        return;
    }
    updateObject_->apply(*this, kind, current,
                         normalizedValues(r.original.empty() ? r.values : r.original.get(), scratch2));
}

// Writes the cached changes out but leaves the marks on the rows; commitUpdates() clears them
// afterwards. An error on the way therefore loses no cached change, and the batch can be applied
// again.
void DataSet::applyUpdates() {
    checkActive();
    checkBrowseMode();
    if (!cachedUpdates_) throw core::Exception("Cached updates are not enabled on " + (name_.empty() ? std::string("the dataset") : name_));
    if (!updatesPending()) return;
    if (!updateObject_)
        throw core::Exception((name_.empty() ? std::string() : name_ + ": ") + "No update object to apply the cached updates");
    // Joins the caller's transaction, else applies in one of its own; leaving
    // by an exception rolls back what it owns.
    std::optional<Transaction> transaction;
    if (Database* dbase = database()) transaction.emplace(*dbase);
    {
        // One batch of the update object inside the transaction.
        updateObject_->beginApply(*this);
        try {
            // Deletions first, so that a key freed by a deleted row can be taken
            // by a changed or inserted one.
            std::vector<core::Variant> s1, s2;   // for rows that need normalizing
            for (Row& r : rows_)
                if (r.status == UpdateStatus::Deleted) applyRow(r, UpdateKind::Delete, s1, s2);
            for (Row& r : rows_) {
                if (r.status == UpdateStatus::Modified) applyRow(r, UpdateKind::Modify, s1, s2);
                else if (r.status == UpdateStatus::Inserted) applyRow(r, UpdateKind::Insert, s1, s2);
            }
        } catch (...) {
            updateObject_->endApply(*this);
            throw;
        }
        updateObject_->endApply(*this);
    }
    if (transaction) transaction->commit();
}

// Takes the present values as what the database holds: deleted rows go for good, the others lose
// their mark and original. It belongs after the commit, because nothing is left afterwards to
// apply again or undo.
void DataSet::commitUpdates() {
    if (!active()) return;
    const std::uint64_t current = cur_ >= 0 ? rows_[static_cast<std::size_t>(cur_)].id : 0;
    std::erase_if(rows_, [](const Row& r) { return r.status == UpdateStatus::Deleted; });
    for (Row& r : rows_) {
        r.status = UpdateStatus::Unmodified;
        r.original.clear();
    }
    recount();
    // Indexes shift where deleted rows went, so the cursor is found again by row id. If its row is
    // gone, the first visible one is taken, except during an insert.
    cur_ = -1;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == current) cur_ = static_cast<int>(i);
    if (cur_ < 0 && state_ != DataSetState::Insert) cur_ = firstVisible();
}

// Puts the rows back as they were read: inserted ones go, changed and deleted ones take their
// original values. Their calculated fields and place in the filter are then worked out again,
// since both depend on the values.
void DataSet::cancelUpdates() {
    if (!active()) return;
    if (isEditing()) cancel();
    const std::uint64_t current = cur_ >= 0 ? rows_[static_cast<std::size_t>(cur_)].id : 0;
    std::erase_if(rows_, [](const Row& r) { return r.status == UpdateStatus::Inserted; });
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& r = rows_[i];
        if (r.status == UpdateStatus::Unmodified) continue;
        if (!r.original.empty()) r.values = r.original.take();
        r.original.clear();
        r.status = UpdateStatus::Unmodified;
        calculate(valuesOf(r), static_cast<int>(i));
        r.hidden = !visibleRow(r);
    }
    recount();
    cur_ = -1;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == current && !rows_[i].hidden) cur_ = static_cast<int>(i);
    if (cur_ < 0) cur_ = firstVisible();
    bof_ = eof_ = cur_ < 0;
    notify(DataEvent::DataSetChanged);
}

void DataSet::revertRecord() {
    checkActive();
    if (isEditing()) cancel();
    if (cur_ < 0) return;
    Row& r = rows_[static_cast<std::size_t>(cur_)];
    if (r.status == UpdateStatus::Inserted) {
        rows_.erase(rows_.begin() + cur_);
        recount();
        // After the erase the following row has the index cur_, so the search starts one before
        // it.
        int n = nextVisible(cur_ - 1);
        if (n < 0) n = priorVisible(cur_);
        cur_ = n;
        bof_ = eof_ = n < 0;
    } else if (r.status != UpdateStatus::Unmodified) {
        if (!r.original.empty()) r.values = r.original.take();
        r.original.clear();
        r.status = UpdateStatus::Unmodified;
        calculate(valuesOf(r), cur_);
    }
    notify(DataEvent::DataSetChanged);
}

// Forgets that the current row was changed without writing anything, so applyUpdates() passes it
// over unless it is changed again.
void DataSet::commitRecord() {
    checkActive();
    checkBrowseMode();
    if (cur_ < 0) return;
    Row& r = rows_[static_cast<std::size_t>(cur_)];
    r.status = UpdateStatus::Unmodified;
    r.original.clear();
}

// Brings back a row marked Deleted, or returns false when the bookmark names none. It searches
// rows_ itself because findBookmark() answers -1 for hidden rows, and a deleted row is hidden.
bool DataSet::undeleteRecord(const Bookmark& b) {
    checkActive();
    if (!b.valid()) return false;
    int at = -1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        if (b.opening == opening_ ? r.id == b.rowId : (b.fetchNo != 0 && r.fetchNo == b.fetchNo)) {
            if (r.status == UpdateStatus::Deleted) at = static_cast<int>(i);
            break;
        }
    }
    if (at < 0) return false;
    checkBrowseMode();
    Row& r = rows_[static_cast<std::size_t>(at)];
    // A row modified before its deletion becomes Modified again and keeps its original; one
    // deleted as read drops the copy that remove() made.
    r.status = r.statusBeforeDelete;
    r.statusBeforeDelete = UpdateStatus::Unmodified;
    if (r.status == UpdateStatus::Unmodified) r.original.clear();
    calculate(valuesOf(r), at);
    r.hidden = !visibleRow(r);
    recount();
    if (!r.hidden) cur_ = at;
    else if (cur_ < 0) cur_ = firstVisible();
    bof_ = eof_ = cur_ < 0;
    notify(DataEvent::DataSetChanged);
    return true;
}

// Runs fn with the fields reading the given row, while the cursor stays and no scroll event is
// sent. peeking_ makes writeValue() refuse changes to that row and makes bookmark() answer for it.
// The guards end the peek even when fn throws.
void DataSet::peekRow(int recNo, const std::function<void()>& fn) {
    checkActive();
    int at = -1;
    if (recNo >= 1) fetchVisible(recNo);
    if (recNo >= 1 && recNo <= visibleCount_) {
        if (hiddenCount_ == 0) {
            at = recNo - 1;
        } else {
            int seen = 0;
            for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
                if (!rows_[static_cast<std::size_t>(i)].hidden && ++seen == recNo) {
                    at = i;
                    break;
                }
        }
    }
    if (at < 0) throw core::Exception("Record not found");
    Restore<const std::vector<core::Variant>*> rp(peek_);
    Restore<bool> rk(peeking_);
    Restore<int> ri(peekIndex_);
    const Row& r = rows_[static_cast<std::size_t>(at)];
    // A compact row isn't unpacked ahead; reads then go by peekIndex_. peek_ has to be null for
    // that, as a pointer left by an outer peek would be read first.
    peek_ = r.packed ? nullptr : &r.values;
    peekIndex_ = at;
    peeking_ = true;
    fn();
}

} // namespace db

/*
 * Keeps a connection's flags and the table of C++ routines under trimmed, upper-case names, so
 * that lookups ignore case. Writers bring a name to that form with key(); readers first test
 * whether it already has it and then search without building a string. Each change of the routine
 * table raises its generation, which tells holders of derived data to look again. A CallContext
 * carries the arguments of one call into a routine and its result back.
 */
#include "db/sqlite/state.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "core/utf.h"
#include "db/sqlite/errors.h"
#include "db/sqlite/session.h"

namespace db::sqlite {

namespace {
std::string key(std::string_view name) { return core::upper(core::trim(name)); }

// A name already as the maps keep it (upper case, nothing to trim), as the
// engine and the packages write them: looked up without making a key.
bool asKept(std::string_view name) {
    // Built at compile time, so the test costs one table read per character; a lower-case letter
    // or a blank sends the name through key().
    static constexpr auto kept = [] {
        std::array<bool, 256> t{};
        for (int ch = 0; ch < 256; ++ch)
            t[static_cast<std::size_t>(ch)] = (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                                              ch == '$' || ch == '#' || ch == '.';
        return t;
    }();
    if (name.empty()) return false;
    for (char ch : name)
        if (!kept[static_cast<unsigned char>(ch)]) return false;
    return true;
}

template <class Map>
typename Map::const_iterator findKey(const Map& map, std::string_view name) {
    return asKept(name) ? map.find(name) : map.find(key(name));
}
} // namespace

core::Variant SessionState::flag(std::string_view name) const {
    auto it = findKey(flags, name);
    return it == flags.end() ? core::Variant() : it->second;
}

void SessionState::setFlag(const std::string& name, core::Variant value) {
    flags[key(name)] = std::move(value);
}

std::string SessionState::nlsValue(std::string_view name) const {
    auto it = findKey(nls, name);
    return it == nls.end() ? std::string() : it->second;
}

std::uint64_t NlsParameters::nextStamp() {
    // The atomic increment gives callers on different threads different numbers; the first stamp
    // is 1.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

SessionState& CallContext::state() { return session_.state(); }

std::string CallContext::linked(std::string_view object) const {
    std::string r(object);
    if (!link_.empty()) r += "@" + link_;
    return r;
}

core::Variant& CallContext::arg(std::size_t index) {
    if (index >= args_.size())
        raiseOra(ora::Plsql, "wrong number or types of arguments in call");
    return args_[index];
}

const core::Variant& CallContext::arg(std::size_t index) const {
    if (index >= args_.size())
        raiseOra(ora::Plsql, "wrong number or types of arguments in call");
    return args_[index];
}

void Registry::add(Routine routine) {
    routine.name = key(routine.name);
    for (auto& p : routine.params) p.name = key(p.name);
    // Copied first, because the next line moves the routine away. An entry of the same name is
    // replaced, while holders of the old shared_ptr keep the old routine alive.
    std::string k = routine.name;
    routines_[k] = std::make_shared<const Routine>(std::move(routine));
    ++generation_;
}

void Registry::addProcedure(std::string name, std::vector<RoutineParam> params, RoutineBody body) {
    add(Routine{std::move(name), std::move(params), false, std::move(body)});
}

void Registry::addFunction(std::string name, std::vector<RoutineParam> params, RoutineBody body) {
    add(Routine{std::move(name), std::move(params), true, std::move(body)});
}

void Registry::addFunction(std::string name,
                           std::function<core::Variant(Session&, const std::vector<core::Variant>&)> fn) {
    add(Routine{std::move(name), {}, true, [fn = std::move(fn)](CallContext& ctx) {
                    ctx.setResult(fn(ctx.session(), ctx.args()));
                }});
}

bool Registry::remove(std::string_view name) {
    bool removed = routines_.erase(key(name)) > 0;
    if (removed) ++generation_;
    return removed;
}

// Returns a reference into the table, or to a static empty pointer when nothing matches; copy the
// shared_ptr before routines may be added or removed.
const std::shared_ptr<const Routine>& Registry::findShared(std::string_view name) const {
    static const std::shared_ptr<const Routine> none;
    const bool kept = asKept(name);
    // Owns the text that wanted points to, so it has to outlive the search.
    std::string k = kept ? std::string() : key(name);
    const std::string_view wanted = kept ? name : std::string_view(k);
    auto it = routines_.find(wanted);
    if (it != routines_.end()) return it->second;
    // A shorter name finds a routine whose last parts it matches, when unique.
    const std::shared_ptr<const Routine>* found = nullptr;
    for (const auto& [n, r] : routines_) {
        // PKG_VELTA.GET_EMPRESA has 21 characters and VELTA.PKG_VELTA.GET_EMPRESA 27: position 27
        // - 21 - 1 = 5 holds the dot, so the match starts at a whole part.
        if (n.size() > wanted.size() + 1 && n[n.size() - wanted.size() - 1] == '.' &&
            n.compare(n.size() - wanted.size(), wanted.size(), wanted) == 0) {
            // A second match makes the short name ambiguous, which callers see as not found.
            if (found) return none;
            found = &r;
        }
    }
    return found ? *found : none;
}

std::vector<std::string> Registry::names() const {
    std::vector<std::string> out;
    for (const auto& [n, r] : routines_) out.push_back(n);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace db::sqlite

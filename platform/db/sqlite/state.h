#pragma once
// Per-session state of the database server and the registry of database-side
// routines (package procedures and functions) implemented in C++.
#include <cstdint>
#include <initializer_list>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/variant.h"

namespace db::sqlite {

class Session;

// NLS parameters by upper-case name: NLS_DATE_FORMAT, NLS_NUMERIC_CHARACTERS, ...
// Every access that may change them gives them a new stamp, unique in the
// process, so that what the engine derives from them (the decimal and group
// characters, the date format) is read again only after they may have changed.
class NlsParameters {
public:
    // (Searched by a name as it stands, without making a key.)
    using Map = std::map<std::string, std::string, std::less<>>;
    using const_iterator = Map::const_iterator;
    NlsParameters(std::initializer_list<Map::value_type> values) : values_(values), stamp_(nextStamp()) {}

    std::string& operator[](const std::string& name) {
        stamp_ = nextStamp();
        return values_[name];
    }
    std::size_t erase(std::string_view name) {
        stamp_ = nextStamp();
        auto it = values_.find(name);
        if (it == values_.end()) return 0;
        values_.erase(it);
        return 1;
    }
    Map::const_iterator find(std::string_view name) const { return values_.find(name); }
    Map::const_iterator begin() const { return values_.begin(); }
    Map::const_iterator end() const { return values_.end(); }
    std::size_t size() const { return values_.size(); }
    const Map& values() const { return values_; }
    // Changes with every operator[] or erase (a copy keeps the stamp of its equal values).
    std::uint64_t stamp() const { return stamp_; }

private:
    static std::uint64_t nextStamp();
    Map values_;
    std::uint64_t stamp_;
};

// What the server keeps for one connection. Routines read and change it.
struct SessionState {
    std::string user = "VELTA";        // database user, upper case (USER)
    std::int64_t userId = 0;           // numeric id of the user (UID)
    core::Variant company;             // session company (set by the suite's package)
    std::string program;               // program context (screen being shown)
    std::string role;                  // role enabled by the last SET ROLE
    NlsParameters nls = {
        {"NLS_DATE_FORMAT", "DD/MM/RRRR"},
        {"NLS_NUMERIC_CHARACTERS", ",."},
        {"NLS_LANGUAGE", "BRAZILIAN PORTUGUESE"},
        {"NLS_TERRITORY", "BRAZIL"},
    };
    // Free named flags (replication mode, ...), upper-case names (searched as they stand).
    std::map<std::string, core::Variant, std::less<>> flags;
    // Opens a second session of the same user on the same database for the
    // holder of this one, without a password: set by the server side when it
    // authenticated this session; empty when the session grants none.
    std::function<std::unique_ptr<Session>()> grantSession;

    core::Variant flag(std::string_view name) const;
    void setFlag(const std::string& name, core::Variant value);
    std::string nlsValue(std::string_view name) const;
};

enum class ParamMode { In, Out, InOut };

struct RoutineParam {
    std::string name;                  // upper case, for the reader; calls are positional
    ParamMode mode = ParamMode::In;
    core::Variant defaultValue;        // used when the caller passes fewer arguments
    bool hasDefault = false;
};

// The arguments of one call. Out and in-out arguments are written back to the
// caller (binds of a block, block variables) when the routine returns.
class CallContext {
public:
    CallContext(Session& session, std::vector<core::Variant> args, std::string link = {})
        : session_(session), args_(std::move(args)), link_(std::move(link)) {}

    Session& session() { return session_; }
    SessionState& state();
    std::size_t argCount() const { return args_.size(); }
    // 0-based; throws ORA-06550-like error when the routine reads past the list.
    core::Variant& arg(std::size_t index);
    const core::Variant& arg(std::size_t index) const;
    std::vector<core::Variant>& args() { return args_; }
    // The database link the routine was called through ("MASTER" of
    // "PKG.X@MASTER"), "" for the local database. state() is then the remote
    // session's state; a routine that reads or writes tables names them with
    // linked() so that its statements run over the link's database.
    const std::string& link() const { return link_; }
    // "T@LINK" for a call through a link, "T" otherwise.
    std::string linked(std::string_view object) const;
    // Result of a function.
    void setResult(core::Variant v) { result_ = std::move(v); }
    const core::Variant& result() const { return result_; }
    core::Variant takeResult() { return std::move(result_); }

private:
    Session& session_;
    std::vector<core::Variant> args_;
    core::Variant result_;
    std::string link_;
};

using RoutineBody = std::function<void(CallContext&)>;

struct Routine {
    std::string name;                  // full upper-case name, "VELTA.PKG_VELTA.GET_EMPRESA"
    std::vector<RoutineParam> params;  // empty: any number of in arguments
    bool isFunction = false;
    RoutineBody body;
};

// Database-side routines by name, case-insensitive. A name is found exactly, or by
// its last parts when they are unique ("PKG_VELTA.GET_EMPRESA" finds
// "VELTA.PKG_VELTA.GET_EMPRESA" when no other schema has that package).
class Registry {
public:
    void add(Routine routine);
    // Shorthands.
    void addProcedure(std::string name, std::vector<RoutineParam> params, RoutineBody body);
    void addFunction(std::string name, std::vector<RoutineParam> params, RoutineBody body);
    // A function of in arguments returning a value.
    void addFunction(std::string name,
                     std::function<core::Variant(Session&, const std::vector<core::Variant>&)> fn);
    bool remove(std::string_view name);
    const Routine* find(std::string_view name) const { return findShared(name).get(); }
    // The same, held: a call keeps its routine while the body changes the registry.
    const std::shared_ptr<const Routine>& findShared(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    std::vector<std::string> names() const;
    // Changes whenever a routine is added or removed (translations depend on it).
    std::uint64_t generation() const { return generation_; }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    // By upper-case name, searched by a name as it stands (without making a key).
    std::unordered_map<std::string, std::shared_ptr<const Routine>, NameHash, std::equal_to<>> routines_;
    std::uint64_t generation_ = 0;
};

inline RoutineParam in(std::string name) { return {std::move(name), ParamMode::In, {}, false}; }
inline RoutineParam out(std::string name) { return {std::move(name), ParamMode::Out, {}, false}; }
inline RoutineParam inOut(std::string name) { return {std::move(name), ParamMode::InOut, {}, false}; }

// Checks a `SET ROLE name IDENTIFIED BY password`; throws core::DatabaseError
// (ORA-01979, ORA-01924, ...) to refuse. The password is never logged or echoed.
using RoleCheck = std::function<void(Session&, const std::string& role, const std::string& password)>;

} // namespace db::sqlite

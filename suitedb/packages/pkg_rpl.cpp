// VELTA.PKG_RPL: the replication-mode bracket.
#include "suitedb/packages/packages.h"
#include "suitedb/packages/replicacao.h"

namespace suitedb::packages {

// A flag that was never set reads as null and counts as off; only the value 1 means on.
bool replicationMode(const db::sqlite::Session& s) {
    auto v = s.state().flag(kReplicationFlag);
    return !v.isNull() && v.toInt() == 1;
}

void registerRpl(db::sqlite::Session& s) {
    auto& r = s.registry();
    // The flag is a plain value, not a counter: after two enables a single disable switches the
    // mode off.
    r.addProcedure("VELTA.PKG_RPL.ENABLE_REPLICATION_MODE", {}, [](db::sqlite::CallContext& ctx) {
        ctx.state().setFlag(kReplicationFlag, core::Variant(1));
    });
    r.addProcedure("VELTA.PKG_RPL.DISABLE_REPLICATION_MODE", {}, [](db::sqlite::CallContext& ctx) {
        ctx.state().setFlag(kReplicationFlag, core::Variant(0));
    });
    r.addFunction("VELTA.PKG_RPL.IS_REPLICATION_MODE", {}, [](db::sqlite::CallContext& ctx) {
        ctx.setResult(core::Variant(replicationMode(ctx.session()) ? 1 : 0));
    });
}

} // namespace suitedb::packages

// The word kinds, the table and a helper of the compiler words.
#include "BuiltinTable.h"
#include "Words.h"

namespace f83 {

const Code Words::kKindCodes[static_cast<int>(Kind::kCount)] = {
    Words::DoCreated, Words::DoConstant, Words::DoTwoConstant, Words::DoArray, Words::DoDoes,
};

const BuiltinRow* Words::Table(std::size_t& count) {
    count = kBuiltinRows;
    return kBuiltinTable;
}

bool Words::Compiling(Machine& m) {
    if (m.State() != 0) return true;
    m.Fail(F83::kCompileOnly);
    return false;
}

} // namespace f83

// The built-in words. Each routine receives the machine and the entry of the
// word being run; it tests the stacks and addresses it uses and reports
// through Machine::Fail.
#pragma once

#include <cstddef>

#include "Machine.h"

namespace f83 {

// One row of static data ties a word's name to the routine that runs it. The first character of
// name is a flag and not part of the word, so a row "1X" describes an immediate word X, and code
// that compares or prints names must skip that character.
struct BuiltinRow {
    const char* name; // flags character ("0", or "1" for immediate), then the name
    Code code;
};

// Every member is static, so the struct holds no state of its own: routines pass values to each
// other through the Machine, on its data and return stacks, in its heap and in its instruction
// pointer m_ip. Compiling words such as If and Do append the entries of run-time words such as
// QBranch and XDo, followed by an inline cell that the run-time word reads through m_ip. The two
// halves of a pair must therefore agree on the layout of those cells.
struct Words {
    // The table in its order; the first row becomes the newest entry.
    static const BuiltinRow* Table(std::size_t& count);
    // Code routines of the word kinds, in the order of Kind.
    static const Code kKindCodes[static_cast<int>(Kind::kCount)];

    // Arithmetic, logic and stack words.
    static void Plus(Machine&, Cell);
    static void Minus(Machine&, Cell);
    static void Times(Machine&, Cell);
    // A zero divisor is reported with both operands still on the stack; the same holds for Mod and
    // DivMod.
    static void Divide(Machine&, Cell);
    static void Mod(Machine&, Cell);
    // Leaves the remainder below the quotient: 7 and 2 become 1 and 3.
    static void DivMod(Machine&, Cell);
    static void Min(Machine&, Cell);
    static void Max(Machine&, Cell);
    static void Negate(Machine&, Cell);
    static void Abs(Machine&, Cell);
    static void Equal(Machine&, Cell);
    static void NotEqual(Machine&, Cell);
    static void Greater(Machine&, Cell);
    static void Less(Machine&, Cell);
    static void GreaterEqual(Machine&, Cell);
    static void LessEqual(Machine&, Cell);
    static void And(Machine&, Cell);
    static void Or(Machine&, Cell);
    static void Xor(Machine&, Cell);
    static void Not(Machine&, Cell);
    // A count of zero or more shifts left and a negative one shifts right; bits above the low 32
    // are dropped.
    static void Shift(Machine&, Cell);
    static void Depth(Machine&, Cell);
    static void Clear(Machine&, Cell);
    static void Dup(Machine&, Cell);
    static void Drop(Machine&, Cell);
    static void Swap(Machine&, Cell);
    static void Over(Machine&, Cell);
    // Counts from zero below the count itself, so 0 copies what Dup would and 1 what Over would.
    static void Pick(Machine&, Cell);
    static void Rot(Machine&, Cell);
    static void MinusRot(Machine&, Cell);
    // Moves the chosen item to the top where Pick copies it, so the stack ends one cell shorter,
    // the count being used up.
    static void Roll(Machine&, Cell);
    static void ToR(Machine&, Cell);
    static void RFrom(Machine&, Cell);
    static void RFetch(Machine&, Cell);
    static void OnePlus(Machine&, Cell);
    static void TwoPlus(Machine&, Cell);
    static void OneMinus(Machine&, Cell);
    static void TwoMinus(Machine&, Cell);
    static void TwoTimes(Machine&, Cell);
    // Divides rather than shifts, so odd negative numbers round toward zero.
    static void TwoDivide(Machine&, Cell);
    static void ZeroEqual(Machine&, Cell);
    static void ZeroNotEqual(Machine&, Cell);
    static void ZeroGreater(Machine&, Cell);
    static void ZeroLess(Machine&, Cell);
    static void TwoDup(Machine&, Cell);
    static void TwoDrop(Machine&, Cell);
    static void TwoSwap(Machine&, Cell);
    static void TwoOver(Machine&, Cell);
    static void TwoRot(Machine&, Cell);
    static void QDup(Machine&, Cell);

    // Memory, heap, defining words and arrays.
    static void TwoVariable(Machine&, Cell);
    static void TwoConstant(Machine&, Cell);
    static void TwoStore(Machine&, Cell);
    static void TwoFetch(Machine&, Cell);
    static void Variable(Machine&, Cell);
    static void Constant(Machine&, Cell);
    static void Store(Machine&, Cell);
    static void Fetch(Machine&, Cell);
    static void PlusStore(Machine&, Cell);
    static void Allot(Machine&, Cell);
    static void Comma(Machine&, Cell);
    static void CStore(Machine&, Cell);
    static void CFetch(Machine&, Cell);
    static void CComma(Machine&, Cell);
    static void CAlign(Machine&, Cell);
    static void Here(Machine&, Cell);
    static void Array(Machine&, Cell);
    static void String(Machine&, Cell);
    static void Create(Machine&, Cell);
    // Colon opens its entry with this kind too; SemiColon later replaces the code field with the
    // one for compiled code.
    static void DoCreated(Machine&, Cell);
    static void DoConstant(Machine&, Cell);
    static void DoTwoConstant(Machine&, Cell);
    static void DoArray(Machine&, Cell);
    // Does installs the code of this kind in the entry it moves; the cell just in front of that
    // entry holds the address of the code to run.
    static void DoDoes(Machine&, Cell);

    // Texts, output and system words.
    static void StrLit(Machine&, Cell);
    static void StrCpy(Machine&, Cell);
    static void StrCat(Machine&, Cell);
    static void StrLen(Machine&, Cell);
    static void StrCmp(Machine&, Cell);
    static void StrChar(Machine&, Cell);
    static void SubStr(Machine&, Cell);
    static void StrForm(Machine&, Cell);
    static void FStrForm(Machine&, Cell);
    static void StrInt(Machine&, Cell);
    static void StrReal(Machine&, Cell);
    static void Dot(Machine&, Cell);
    static void Question(Machine&, Cell);
    static void Cr(Machine&, Cell);
    static void DotS(Machine&, Cell);
    static void Type(Machine&, Cell);
    static void WordsList(Machine&, Cell);
    static void System(Machine&, Cell);
    static void Trace(Machine&, Cell);
    static void WalkbackSwitch(Machine&, Cell);
    static void MemStat(Machine&, Cell);

    // Reals.
    static void FLit(Machine&, Cell);
    static void FPlus(Machine&, Cell);
    static void FMinus(Machine&, Cell);
    static void FTimes(Machine&, Cell);
    static void FDivide(Machine&, Cell);
    static void FMin(Machine&, Cell);
    static void FMax(Machine&, Cell);
    static void FNegate(Machine&, Cell);
    static void FAbs(Machine&, Cell);
    static void FEqual(Machine&, Cell);
    static void FNotEqual(Machine&, Cell);
    static void FGreater(Machine&, Cell);
    static void FLess(Machine&, Cell);
    static void FGreaterEqual(Machine&, Cell);
    static void FLessEqual(Machine&, Cell);
    static void FDot(Machine&, Cell);
    static void Float(Machine&, Cell);
    static void Fix(Machine&, Cell);
    static void ACos(Machine&, Cell);
    static void ASin(Machine&, Cell);
    static void ATan(Machine&, Cell);
    static void ATan2(Machine&, Cell);
    static void Cos(Machine&, Cell);
    static void Exp(Machine&, Cell);
    static void Log(Machine&, Cell);
    static void Pow(Machine&, Cell);
    static void Sin(Machine&, Cell);
    static void Sqrt(Machine&, Cell);
    static void Tan(Machine&, Cell);

    // Compiled code, control structures, compiler, dictionary and interpreter words.
    static void Nest(Machine&, Cell);
    // Undoes Nest: drops one walkback record, if there is one, and takes m_ip back from the return
    // stack. A value left there by ToR would be taken as the return address.
    static void Exit(Machine&, Cell);
    static void Lit(Machine&, Cell);
    static void Branch(Machine&, Cell);
    static void QBranch(Machine&, Cell);
    static void If(Machine&, Cell);
    static void Else(Machine&, Cell);
    static void Then(Machine&, Cell);
    static void Begin(Machine&, Cell);
    static void Until(Machine&, Cell);
    static void Again(Machine&, Cell);
    static void While(Machine&, Cell);
    static void Repeat(Machine&, Cell);
    static void Do(Machine&, Cell);
    static void QDo(Machine&, Cell);
    static void Loop(Machine&, Cell);
    static void PlusLoop(Machine&, Cell);
    static void XDo(Machine&, Cell);
    static void XQDo(Machine&, Cell);
    static void XLoop(Machine&, Cell);
    static void XPlusLoop(Machine&, Cell);
    static void Leave(Machine&, Cell);
    static void I(Machine&, Cell);
    // Needs two loop frames directly on top of each other; a cell pushed by ToR between them
    // shifts what is read.
    static void J(Machine&, Cell);
    static void Quit(Machine&, Cell);
    static void AbortWord(Machine&, Cell);
    // Tells its two roles apart by m_ip, which is 0 when no compiled code is running.
    static void AbortQuote(Machine&, Cell);
    static void Colon(Machine&, Cell);
    static void SemiColon(Machine&, Cell);
    static void Immediate(Machine&, Cell);
    static void LeftBracket(Machine&, Cell);
    static void RightBracket(Machine&, Cell);
    static void ForgetWord(Machine&, Cell);
    // Runs inside a defining word, on the entry which that word has just begun, and does nothing
    // when there is no such entry.
    static void Does(Machine&, Cell);
    static void Tick(Machine&, Cell);
    static void BracketTick(Machine&, Cell);
    static void Execute(Machine&, Cell);
    static void ToBody(Machine&, Cell);
    static void StateWord(Machine&, Cell);
    static void FindWord(Machine&, Cell);
    static void ToName(Machine&, Cell);
    static void ToLink(Machine&, Cell);
    static void FromBody(Machine&, Cell);
    static void FromName(Machine&, Cell);
    static void FromLink(Machine&, Cell);
    static void NameToLink(Machine&, Cell);
    static void LinkToName(Machine&, Cell);
    static void NameToString(Machine&, Cell);
    static void StringToName(Machine&, Cell);
    static void BracketCompile(Machine&, Cell);
    static void Literal(Machine&, Cell);
    // Takes its operand from the running definition, not from the stack or the input line.
    static void Compile(Machine&, Cell);
    // The four mark and resolve words handle bare offset cells. Unlike Begin, Until, If and Then
    // as a set, they append no run-time word, so the script has to compile the branch itself.
    static void MarkBack(Machine&, Cell);
    static void ResolveBack(Machine&, Cell);
    static void MarkForward(Machine&, Cell);
    static void ResolveForward(Machine&, Cell);
    static void DotQuote(Machine&, Cell);
    static void DotParen(Machine&, Cell);

    // Shared helpers.
    static bool Compiling(Machine& m); // reports -9 while STATE is 0
};

} // namespace f83

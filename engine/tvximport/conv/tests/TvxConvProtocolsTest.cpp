// The dimension conversion protocols against a recording entity protocol:
// arrows, extension lines, text format, tolerances, prefix and suffix, and
// the geometry of each host dimension class.
#include <clocale>
#include <cstring>
#include <map>

#include "ConvFixture.h"
#include "cvacaddb/CorvaneEntityProtocols.h"
#include "cvacaddb/DimensionCvProto.h"
#include "engine/tvxconv/TvxConvProtocols.h"
#include "engine/tvxconv/TvxConvSettings.h"
#include "db/AcDb2LineAngularDimension.h"
#include "db/AcDb3PointAngularDimension.h"
#include "db/AcDbAlignedDimension.h"
#include "db/AcDbOrdinateDimension.h"
#include "db/AcDbRadialDimension.h"
#include "db/AcDbRotatedDimension.h"
#include "db/AcDbSymbolTable.h"

namespace {

// Records the overrides the protocols ask for instead of storing them.
class RecordingProto : public DimensionCvProto {
public:
    // Integer and real overrides share one map under their code, an integer widened to double, so
    // Number() can read both. A later value for the same code replaces the earlier one.
    void SetDimVarInt(AcDbEntity*, int code, int, int value) override { m_numbers[code] = value; }
    void SetDimVarReal(AcDbEntity*, int code, double, double value) override { m_numbers[code] = value; }
    void SetDimVarString(AcDbEntity*, int code, const wchar_t*, const wchar_t* value) override {
        // A null text is kept as "<null>", which tells it apart from an empty one; building a
        // std::wstring from a null pointer is undefined.
        m_texts[code] = value ? value : L"<null>";
    }
    void SetDimTextMove(AcDbEntity*, int mode) override { m_textMove = mode; }
    // The scale is deliberately not 1: with a unit factor of 1.0 the half dimension test expects
    // 2.0 x 1.0 = 2.0 under code 144, which shows that the scale was multiplied in.
    double GetEntityScale(AcDbEntity*) override { return 2.0; }
    void UpdateDimFromLinkedEntities(AcDbEntity*, AcGePoint3d&, AcDbEntity* first,
                                     AcDbEntity* second) override {
        // A call counts only when both linked entities are given, so a count of 1 also proves that
        // neither was null.
        m_linkedUpdates += first && second ? 1 : 0;
    }

    bool Has(int code) const { return m_numbers.count(code) != 0; }
    std::map<int, double> m_numbers;
    std::map<int, std::wstring> m_texts;
    // Stays at -1 until SetDimTextMove is called, so mode 0 would still be seen as a call.
    int m_textMove = -1;
    int m_linkedUpdates = 0;
};

// Puts one recorder in place of the host's entity protocol on the dimension classes for the length
// of a test. A test fills m_dim and m_style, runs a protocol and then reads the overrides from the
// recorder and the geometry from the dimension itself.
class ProtoTest : public ConvTest {
protected:
    void SetUp() override {
        ConvTest::SetUp();
        AcRxClass* cls = CorvaneEntityProtocols::desc();
        ASSERT_NE(cls, nullptr);
        // The derived classes are listed beside AcDbDimension because a protocol object set on a
        // derived class is found before that of its base. addX returns the object it replaces,
        // which is kept for TearDown.
        for (AcRxClass* host :
             {AcDbDimension::desc(), AcDbAlignedDimension::desc(), AcDbRotatedDimension::desc(),
              AcDbOrdinateDimension::desc(), AcDbRadialDimension::desc(), AcDb2LineAngularDimension::desc(),
              AcDb3PointAngularDimension::desc()})
            m_saved.emplace_back(host, host->addX(cls, &m_recorder));
        m_style.setDimzin(0);
    }
    void TearDown() override {
        // The classes hold a pointer to m_recorder, a member of this fixture, so the earlier
        // objects must be put back before the fixture is destroyed.
        for (auto& [host, previous] : m_saved)
            host->addX(CorvaneEntityProtocols::desc(), previous);
        ConvTest::TearDown();
    }
    // Looks the protocol up by the class of the dimension, as the tests of whole dimensions need.
    // Apply may change m_dim (the angular test sees its ratio, symbol and suffix change), so a
    // second call in one test starts from the changed values. A failed assertion leaves only this
    // helper, not the calling test.
    void ApplyTo(AcDbDimension& dim) {
        TvxConvProtocols* proto = TvxConvProtocolsOf(&dim);
        ASSERT_NE(proto, nullptr);
        proto->Apply(&dim, &m_dim, &m_style);
    }
    // Returns -999 for a code that was not recorded; the tolerance table uses the same number for
    // "no override expected".
    double Number(int code) const {
        auto it = m_recorder.m_numbers.find(code);
        return it == m_recorder.m_numbers.end() ? -999.0 : it->second;
    }

    RecordingProto m_recorder;
    std::vector<std::pair<AcRxClass*, AcRxObject*>> m_saved;
    AcDbDimStyleTableRecord m_style;
    ISDimensionGeom m_dim;
};

TEST_F(ProtoTest, EveryDimensionClassHasItsProtocol) {
    AcDbAlignedDimension aligned;
    AcDbRadialDimension radial;
    AcDbOrdinateDimension ordinate;
    EXPECT_NE(TvxConvProtocolsOf(&aligned), TvxConvProtocolsOf(&radial));
    EXPECT_TRUE(TvxConvProtocolsOf(&ordinate)->isKindOf(TvxConvProtocols::desc()));
    // Registering again (a module loaded again) keeps the one class.
    AcRxClass* before = TvxConvProtocols::desc();
    // Both the class and its address must survive, since protocol objects are looked up by the
    // class descriptor.
    RegisterTvxConvProtocols();
    EXPECT_EQ(TvxConvProtocols::desc(), before);
}

TEST_F(ProtoTest, ArrowTableWithoutConfiguredArrows) {
    // A settings object never loaded has no arrows.
    struct Case {
        int code;
        const wchar_t* name;
        double size; // 0: the style's
        // Whether the call creates the block, which the test sees by its name in the arrow cache
        // and in the block table.
        bool made;
    };
    // The fixed sizes must hold although DIMASZ is 2.25: code 0x41 gives 2.9, while code 3 has 0
    // here and so expects 2.25. Code 13 has a name and a size of its own but leaves no name in the
    // cache.
    const Case cases[] = {{0, L"_OPEN15", 3.72, true},      {0x41, L"_CLOSED30", 2.9, true},
                          {0x62, L"_FILLED90", 3.18, true}, {4, L"_OBLIQUE", 3.18, false},
                          {10, L"_DOT", 1.125, false},      {9, L"_ORIGIN", 1.875, false},
                          {3, L"_NONE", 0, false},          {13, L"_CLOSED15", 3.72, false}};
    m_style.setDimasz(2.25);
    for (const Case& c : cases) {
        // Emptied for each row, so that a matching name can only come from this row's call.
        TvxConvDimProto::ResetArrowCache();
        m_dim.arrowCode = static_cast<std::uint8_t>(c.code);
        std::wstring name;
        double size = 0;
        TvxConvDimProto::GetArrowBlock(&m_dim, &m_style, name, size);
        EXPECT_EQ(name, c.name) << c.code;
        EXPECT_DOUBLE_EQ(size, c.size == 0 ? 2.25 : c.size) << c.code;
        EXPECT_EQ(TvxConvDimProto::ArrowCache() == name, c.made) << c.code;
        if (c.made) {
            AcDbBlockTable* table = nullptr;
            ASSERT_EQ(Db()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
            EXPECT_TRUE(table->has(name.c_str())) << c.code;
            table->close();
        }
    }
    // The memory holds the block made last: a second use does not make it again.
    TvxConvDimProto::ResetArrowCache();
    m_dim.arrowCode = 0;
    std::wstring name;
    double size = 0;
    TvxConvDimProto::GetArrowBlock(&m_dim, &m_style, name, size);
    EXPECT_EQ(TvxConvDimProto::ArrowCache(), L"_OPEN15");
    // TvxConvDimProto::Apply empties the memory.
    AcDbAlignedDimension aligned;
    // Fetches the protocol of the base class directly; ApplyTo would find the one registered for
    // the aligned dimension instead.
    static_cast<TvxConvDimProto*>(AcDbDimension::desc()->getX(TvxConvProtocols::desc()))
        ->Apply(&aligned, &m_dim, &m_style);
    EXPECT_TRUE(TvxConvDimProto::ArrowCache().empty());
}

TEST_F(ProtoTest, ConfiguredArrowsWinWithTheStyleSize) {
    TvxConvSettings::Instance().Load();
    m_style.setDimasz(2.25);
    // Without configured arrows this code gives _CLOSED30 with size 2.9; the loaded settings
    // replace both the name and the size.
    m_dim.arrowCode = 0x41;
    std::wstring name;
    double size = 0;
    TvxConvDimProto::GetArrowBlock(&m_dim, &m_style, name, size);
    EXPECT_EQ(name, L"_Closed");
    EXPECT_DOUBLE_EQ(size, 2.25);
    EXPECT_TRUE(TvxConvDimProto::ArrowCache().empty());

    // A configured name longer than 15 characters arrives whole.
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                    L"Software\\Wexmoor Software Entwicklungs GmbH\\TVX2DWG\\Dimension\\Arrows", 0, nullptr,
                    0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const std::wstring longName = L"_ArrowOfTwentyChars_";
    // The byte count includes the terminating null: 20 characters and the null make 21 x
    // sizeof(wchar_t). The value named 6 is the one that arrow code 0x41 is answered from.
    RegSetValueExW(key, L"6", 0, REG_SZ, reinterpret_cast<const BYTE*>(longName.c_str()),
                   static_cast<DWORD>((longName.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    // The settings were loaded before the value changed, so they have to be read again.
    TvxConvSettings::Instance().Load();
    AcDbAlignedDimension dim;
    ApplyTo(dim);
    EXPECT_EQ(dim.dimblk1Name(), longName);
    EXPECT_EQ(dim.dimblk2Name(), longName);
    // Code 173 is DIMSAH, which makes the host use the two separate arrow blocks checked above; 41
    // is DIMASZ.
    EXPECT_EQ(Number(173), 1);
    EXPECT_DOUBLE_EQ(Number(41), 2.25);
}

TEST_F(ProtoTest, TolerancesReadACommaWithoutTouchingTheLocale) {
    // In the "C" locale the decimal sign is a point, so a plain conversion of "+0,1" would stop at
    // the comma and give 0. The check at the end shows that the locale was not switched to get
    // round this.
    ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    struct Case {
        const wchar_t* upper;
        const wchar_t* lower;
        int mode;
        double tp, tm;
        const wchar_t* suffix;
    };
    // In mode 2 the lower value is negated, so "0,2" becomes -0.2; in mode 1 the upper value
    // serves both sides and "0.3" is ignored. A leading "~" is skipped. Text that is no number,
    // such as "H7", sets no tolerance and joins the suffix after a blank.
    const Case cases[] = {{L"+0,1", L"0,2", 2, 0.1, -0.2, L""},
                          {L"~0.05", L"", 2, 0.05, -999, L""},
                          {L"H7", L"", 2, -999, -999, L" H7"},
                          {L"0.1", L"0.3", 1, 0.1, 0.1, L""},
                          {L"", L"h6", 2, -999, -999, L" h6"}};
    for (const Case& c : cases) {
        m_recorder.m_numbers.clear();
        m_dim.upperTol = c.upper;
        m_dim.lowerTol = c.lower;
        m_dim.tolMode = static_cast<std::uint8_t>(c.mode);
        // SetTolerances appends to the suffix, so the " H7" of one row would otherwise stand
        // before the " h6" of a later one.
        m_dim.suffixText.clear();
        AcDbAlignedDimension dim;
        TvxConvDimProto::SetTolerances(&dim, &m_dim, &m_style);
        EXPECT_DOUBLE_EQ(Number(47), c.tp) << c.upper;
        EXPECT_DOUBLE_EQ(Number(48), c.tm) << c.upper;
        EXPECT_EQ(m_dim.suffixText, c.suffix) << c.upper;
        // Code 71 is DIMTOL: it is set only when a numeric tolerance was found.
        EXPECT_EQ(m_recorder.Has(71), c.tp != -999) << c.upper;
    }
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");

    // A long suffix and tolerance text arrive whole.
    m_dim.suffixText = std::wstring(150, L's');
    m_dim.upperTol = L"H7";
    m_dim.lowerTol = L"x";
    m_dim.tolMode = 2;
    AcDbAlignedDimension dim;
    TvxConvDimProto::SetTolerances(&dim, &m_dim, &m_style);
    EXPECT_EQ(m_dim.suffixText, std::wstring(150, L's') + L" H7/x");
}

TEST_F(ProtoTest, PrefixSuffixAndFixedText) {
    TvxConvSettings::Instance().Load();
    m_dim.fontName = L"ISO3098-1";
    m_dim.symbol = 0;
    m_dim.textFlags = 0x80;
    m_dim.unitFactor = 0.001;
    AcDbAlignedDimension dim;
    TvxConvDimProto::SetDimText(&dim, &m_dim, &m_style);
    // Code 3 is DIMPOST, in which "<>" holds the place of the measured value. The unit "m" comes
    // from the text flag together with the factor 0.001, as the suffix is still empty.
    EXPECT_EQ(m_recorder.m_texts[3], L"<>m");
    m_dim.suffixText = L"mass";
    m_dim.textFlags = 0;
    TvxConvDimProto::SetDimText(&dim, &m_dim, &m_style);
    // The recorded texts are not cleared between the calls, so an empty string here shows that
    // code 3 was written again over "<>m".
    EXPECT_EQ(m_recorder.m_texts[3], L"");
    // A symbol of the Tarvix font goes through the character map: "}" is the diameter.
    m_dim.symbol = '}';
    // The suffix goes through the same map: "|" becomes %%d, the host's degree sign, and follows
    // "<>", while the symbol precedes it.
    m_dim.suffixText = L"|";
    TvxConvDimProto::SetDimText(&dim, &m_dim, &m_style);
    EXPECT_EQ(m_recorder.m_texts[3], L"%%c<>%%d");

    // The fixed text is mapped whole (with the dimension font set "mass", whose
    // map leaves the underline switch alone).
    m_dim.fontName = L"mass";
    m_dim.symbol = 0;
    m_dim.suffixText.clear();
    m_dim.textFlags = 0x10;
    m_dim.valueText = L"50";
    m_dim.kind = ISDimensionGeom::kLinear;
    TvxConvDimProto::SetDimText(&dim, &m_dim, &m_style);
    // "\L" is the host's switch for underlined text; the same fixed text in a half dimension comes
    // without it.
    EXPECT_EQ(dim.dimensionTextConst(), L"\\L50");
    m_dim.kind = ISDimensionGeom::kHalf;
    TvxConvDimProto::SetDimText(&dim, &m_dim, &m_style);
    EXPECT_EQ(dim.dimensionTextConst(), L"50");
}

TEST_F(ProtoTest, ZeroSuppressionDecimalsAndGap) {
    struct Case {
        int keep, styleZin, zin;
    };
    // Bit 8 of DIMZIN suppresses trailing zeros. Without keepZeros it is set, 0 | 8 = 8; with it
    // the bit is cleared and the others stay, 12 becoming 4 and 3 staying 3. Codes 78 and 284
    // carry the same result for the dimension and its tolerances.
    for (const Case& c : {Case{0, 0, 8}, Case{1, 12, 4}, Case{1, 3, 3}}) {
        m_style.setDimzin(c.styleZin);
        m_dim.keepZeros = static_cast<std::uint8_t>(c.keep);
        m_dim.decimals = 1;
        m_dim.textGap = 1.5;
        AcDbAlignedDimension dim;
        TvxConvDimProto::SetDimFormat(&dim, &m_dim, &m_style);
        EXPECT_EQ(Number(78), c.zin);
        EXPECT_EQ(Number(284), c.zin);
        EXPECT_EQ(Number(271), 1);
        EXPECT_EQ(Number(272), 1);
        EXPECT_DOUBLE_EQ(Number(147), 1.5);
    }
    // Running dimensions: default text position, no gap.
    m_recorder.m_numbers.clear();
    // textGap is still 1.5 from the loop, so the missing code 147 is due to the running flag and
    // not to an empty gap.
    m_dim.layoutFlags = 0x04;
    m_dim.orientation = 1;
    AcDbRotatedDimension running;
    TvxConvDimProto::SetDimFormat(&running, &m_dim, &m_style);
    EXPECT_FALSE(m_recorder.Has(147));
    EXPECT_EQ(Number(289), 2);
    EXPECT_EQ(Number(280), 4);
    EXPECT_DOUBLE_EQ(running.textRotation(), AcGe::kPi / 2);
    EXPECT_TRUE(running.isUsingDefaultTextPosition());
}

TEST_F(ProtoTest, HalfAlignedDimensionMovesTheFirstPoint) {
    m_dim.kind = ISDimensionGeom::kHalf;
    m_dim.extFlags = 1;
    m_dim.textRatio = -0.5;
    m_dim.defPoint1 = {10, 0};
    m_dim.defPoint2 = {0, 0};
    m_dim.unitFactor = 1.0;
    AcDbAlignedDimension dim;
    ApplyTo(dim);
    // The distance from the second point is doubled, 0 + 2 x 10 = 20, while the second point stays
    // where it is.
    EXPECT_TRUE(dim.xLine1Point().isEqualTo(AcGePoint3d(20, 0, 0)));
    EXPECT_TRUE(dim.xLine2Point().isEqualTo(AcGePoint3d(0, 0, 0)));
    // Extension line 1 and dimension line 1 suppressed; DIMLFAC = scale x unit factor.
    EXPECT_EQ(Number(75), 1);
    EXPECT_EQ(Number(281), 1);
    EXPECT_DOUBLE_EQ(Number(144), 2.0);
}

TEST_F(ProtoTest, RotatedRunningDimensionArrows) {
    m_dim.layoutFlags = 0x04;
    m_dim.defPoint1 = {0, 0};
    m_dim.defPoint2 = {30, 0};
    m_dim.orientation = 1;
    // extFlags decides only the first end of the running dimension: the origin mark for 0 and no
    // arrow for 1. The second end takes its arrow from arrowCode, still 0, in both passes.
    for (int ext : {0, 1}) {
        m_dim.extFlags = static_cast<std::uint8_t>(ext);
        AcDbRotatedDimension dim;
        ApplyTo(dim);
        EXPECT_EQ(dim.dimblk1Name(), ext ? L"_NONE" : L"_ORIGIN");
        EXPECT_EQ(dim.dimblk2Name(), L"_OPEN15");
        EXPECT_DOUBLE_EQ(dim.rotation(), 0.0);
    }
}

TEST_F(ProtoTest, AngularDimensionsClampTheTextRatio) {
    m_dim.kind = ISDimensionGeom::kAngular;
    m_dim.centre = {0, 0};
    m_dim.defPoint1 = {10, 0};
    m_dim.defPoint2 = {0, 10};
    m_dim.lineDistance = 8;
    m_dim.textRatio = 1.3;
    m_dim.symbol = 'x';
    m_dim.suffixText = L"|deg";
    AcDb3PointAngularDimension dim;
    ApplyTo(dim);
    // A ratio beyond either end gives the middle, 0.5, and not the nearer limit: 1.3 here and -2
    // below end alike. The results are written back into m_dim.
    EXPECT_DOUBLE_EQ(m_dim.textRatio, 0.5);
    EXPECT_EQ(m_dim.symbol, 0);
    EXPECT_EQ(m_dim.suffixText, L"deg");
    EXPECT_TRUE(dim.centerPoint().isEqualTo(AcGePoint3d(0, 0, 0)));
    EXPECT_EQ(m_recorder.m_linkedUpdates, 1);
    // Code 144 is DIMLFAC, a factor for lengths, which an angle does not take.
    EXPECT_FALSE(m_recorder.Has(144));

    m_dim.textRatio = -2;
    AcDb2LineAngularDimension twoLine;
    ApplyTo(twoLine);
    EXPECT_DOUBLE_EQ(m_dim.textRatio, 0.5);
    EXPECT_TRUE(twoLine.xLine1End().isEqualTo(AcGePoint3d(10, 0, 0)));
}

TEST_F(ProtoTest, RadialAndOrdinateGeometry) {
    m_dim.kind = ISDimensionGeom::kRadius;
    m_dim.defPoint1 = {1, 1};
    m_dim.defPoint2 = {4, 5};
    AcDbRadialDimension radial;
    ApplyTo(radial);
    EXPECT_EQ(m_recorder.m_textMove, 1);
    EXPECT_TRUE(radial.center().isEqualTo(AcGePoint3d(1, 1, 0)));
    EXPECT_TRUE(radial.chordPoint().isEqualTo(AcGePoint3d(4, 5, 0)));

    // The radial dimension's overrides must go first, or a 173 left by it would be taken for one
    // of the ordinate dimension.
    m_recorder.m_numbers.clear();
    m_dim.kind = ISDimensionGeom::kLinear;
    // Orientation 1 selects the X axis; the points are kept from the radial case, so defPoint1
    // gives the origin (1, 1).
    m_dim.orientation = 1;
    AcDbOrdinateDimension ordinate;
    ApplyTo(ordinate);
    EXPECT_TRUE(ordinate.isUsingXAxis());
    EXPECT_TRUE(ordinate.origin().isEqualTo(AcGePoint3d(1, 1, 0)));
    EXPECT_FALSE(m_recorder.Has(173));
}

} // namespace

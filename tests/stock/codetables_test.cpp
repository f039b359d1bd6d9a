#include "base/cp1250.h"
#include "stock/codetables.h"
#include "tests/support/testutil.h"

#include <gtest/gtest.h>
#include <map>
#include <span>
#include <string>
#include <vector>

using namespace kobrenta;
using kobrenta::test::cp;

// The tables below are a transcription of their own, typed apart from the program's tables:
// the codes are the ad server's interface, so a slip in either one must show here. The
// equipment table is tested through its rules over the program's own rows. Texts are
// written in UTF-8 and handed to the code in windows-1250; results are turned back into UTF-8
// so that a failure reads well.

namespace {

struct Pair {
    const char* input;
    const char* expected;
};

std::string u(std::string_view text) {
    return cp1250::toUtf8(text);
}

const Pair kKinds[] = {
    {"osobní", "osobni"},
    {"terénní", "terenni"},
    {"užitkový", "dodavka"},
    {"nákladní", "nakladni"},
    {"motocykl", "motocykl, kolo"},
    {"přívěs", "prives, naves"}, // trailer and semi-trailer share a code
    {"návěs", "prives, naves"},
    {"autobus", "autobus"},
    {"traktor", "traktor"},
    {"obytný", "karavan, prives"},
};

const Pair kColours[] = {
    {"bílá", "white"},
    {"černá", "black"},
    {"červená", "red"},
    {"fialová", "violet"},
    {"hnědá", "brown"},
    {"modrá", "blue"},
    {"oranžová", "orange"},
    {"růžová", "pink"},
    {"stříbrná", "silver"},
    {"šedá", "grey"},
    {"vínová", "wine"},
    {"zelená", "green"},
    {"žlutá", "yellow"},
    {"světle červená", "light_red"},
    {"světle hnědá", "light_brown"},
    {"světle modrá", "light_blue"},
    {"světle šedá", "light_grey"},
    {"světle zelená", "light_green"},
    {"tmavě červená", "dark_red"},
    {"tmavě hnědá", "dark_brown"},
    {"tmavě modrá", "dark_blue"},
    {"tmavě šedá", "dark_grey"},
    {"tmavě zelená", "dark_green"},
};

const Pair kCountries[] = {
    {"CZ", "CR"},  {"SK", "SR"}, {"A", "A"},  {"D", "D"},
    {"CH", "SVY"}, {"F", "FR"},  {"I", "IT"}, {"NL", "NL"},
};

const Pair kBodies[] = {
    {"a", "hatchback"},
    {"b", "sedan"},
    {"A", "limuzína"},
    {"C", "kabriolet"},
    {"D", "kupé"},
    {"B", "kombi"},
    {"G", "VAN"},
    {"c", "MPV"},
    {"d", "SUV"},
    {"I", "terénní vozidlo"},
    {"e", "SUV"},
    {"f", "pick up"},
    {"E", "pick up"},
    {"F", "užitkové vozidlo"},
    {"J", "minibus"},
    {"M", "tahač"},
    {"N", "valník"},
    {"O", "sklápěč"},
    {"P", "skříň"},
    {"Q", "izotherm"},
    {"R", "cisterna"},
    {"S", "spec. nástavba"},
    {"H", "městský"},
    {"K", "příměstský"},
    {"L", "dálkový"},
    {"U", "obytný"},
    {"V", "valník"},
    {"W", "sklápěč"},
    {"X", "skříň"},
    {"Y", "izotherm"},
    {"Z", "cisterna"},
    {"1", "moped"},
    {"2", "skůtr"},
    {"0", "nakedbike"},
    {"3", "silniční cestovní"},
    {"4", "silniční sportovní"},
    {"5", "silniční enduro"},
    {"9", "sportovní enduro"},
    {"6", "terénní (cross)"},
    {"7", "chopper"},
    {"8", "čtyřkolka"},
};

// The code each equipment row's item ends up with: that of the item's last row.
std::string finalCode(std::string_view item) {
    std::string_view code;
    for (const CodeRow& row : equipmentRows()) {
        code = row.key == item ? row.code : code;
    }
    return std::string(code);
}

// A row left out of both transcriptions would go unnoticed otherwise.
static_assert(std::size(kKinds) == 10 && std::size(kColours) == 23 && std::size(kCountries) == 8 &&
              std::size(kBodies) == 41);

void expectEveryPair(std::string (*lookup)(std::string_view), std::span<const Pair> pairs) {
    for (const Pair& pair : pairs) {
        EXPECT_EQ(u(lookup(cp(pair.input))), pair.expected) << "input \"" << pair.input << '"';
    }
}

} // namespace

TEST(CodeTables, EveryRowOfKindColourAndCountry) {
    expectEveryPair(kindCode, kKinds);
    expectEveryPair(colourCode, kColours);
    expectEveryPair(countryCode, kCountries);
}

TEST(CodeTables, MissesGiveTheDefault) {
    // Whole texts compare exactly: case, diacritics and blanks all count.
    const Pair kindMisses[] = {
        {"", "ostatni"},       {"Osobní", "ostatni"}, {"osobní ", "ostatni"},
        {"osobni", "ostatni"}, {"osob", "ostatni"},   {"motocykl, kolo", "ostatni"},
    };
    const Pair colourMisses[] = {
        {"Bílá", "other"},          {"bílá ", "other"},
        {" bílá", "other"},         {"", "other"},
        {"bila", "other"},          {"white", "other"},
        {"světle  modrá", "other"}, {"SVĚTLE MODRÁ", "other"},
    };
    const Pair countryMisses[] = {
        {"cz", "other"}, {"", "other"}, {"CZ ", "other"}, {"CR", "other"}, {"Ch", "other"},
    };
    expectEveryPair(kindCode, kindMisses);
    expectEveryPair(colourCode, colourMisses);
    expectEveryPair(countryCode, countryMisses);
}

TEST(CodeTables, FuelCodesAndLpgFlag) {
    const struct {
        const char* fuel;
        const char* code;
        const char* lpg;
    } cases[] = {
        {"nafta", "inz_nafta", "0"},       {"LPG", "inz_benzin", "1"},
        {"Benzin MIX", "inz_benzin", "0"}, {"", "inz_benzin", "0"},
        {"benzín", "inz_benzin", "0"},     {"Nafta", "inz_benzin", "0"},
        {"nafta ", "inz_benzin", "0"},     {"lpg", "inz_benzin", "0"},
        {"LPG ", "inz_benzin", "0"},
    };
    for (const auto& c : cases) {
        const FuelCodes codes = fuelCodes(cp(c.fuel));
        EXPECT_EQ(codes.code, c.code) << "fuel \"" << c.fuel << '"';
        EXPECT_EQ(codes.lpg, c.lpg) << "fuel \"" << c.fuel << '"';
    }
}

TEST(CodeTables, EveryBodyCodeWinsOverTheBodyInWords) {
    for (const Pair& body : kBodies) {
        EXPECT_EQ(u(bodyType(cp(body.input), cp("kombi"))), body.expected) << body.input;
        EXPECT_EQ(u(bodyType(cp(body.input), "")), body.expected) << body.input;
    }
}

TEST(CodeTables, UnknownBodyCodeGivesTheBodyInWordsUnchanged) {
    const struct {
        const char* code;
        const char* words;
        const char* expected;
    } cases[] = {
        {"T", "kombi", "kombi"},  {"T", "", ""},
        {"", "sedan", "sedan"},   {"", "", ""},
        {"a ", "kombi", "kombi"}, {"aa", "kombi", "kombi"},
        {"ab", "", ""},           {"T", " terénní  ", " terénní  "},
        {"g", "VAN", "VAN"},      {"10", "moped ", "moped "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(u(bodyType(cp(c.code), cp(c.words))), c.expected)
            << "code \"" << c.code << "\", words \"" << c.words << '"';
    }
}

// The equipment table's own rows: 109 of them, every code an "eq_" code of the ad server, an
// item repeated only where the table means it, and a few codes the ad server is known to
// expect with their odd spellings.
TEST(CodeTables, TheEquipmentTableAsTheAdServerExpectsIt) {
    const auto rows = equipmentRows();
    ASSERT_EQ(rows.size(), 109u);
    std::map<std::string_view, int> seen;
    for (const CodeRow& row : rows) {
        EXPECT_TRUE(row.code.starts_with("eq_")) << row.key;
        ++seen[row.key];
    }
    std::vector<std::string_view> repeated;
    for (const auto& [item, count] : seen) {
        if (count > 1) {
            repeated.push_back(item);
        }
    }
    EXPECT_EQ(repeated,
              (std::vector<std::string_view>{"el. okna", "nezávislé topení", "ochranné rámy"}));
    const Pair known[] = {
        {"pohon 4 x 4", "eq_all_wheel_drive"},
        {"el. okna", "eq_el_contr_win"},
        {"CD přehrávač", "eq_CD prehravac"},
        {"zadní stěrač", "eq_zadní_sterac"},
        {"2 lůžka", "eq_2 luzka"},
        {"Klimatizace", "eq_man_aircon"},
        {"stabilizace podvozku (ESP)", "eq_stabilizace_podvozku_(ESP)"},
        {"WC", "eq_WC"},
    };
    for (const Pair& pair : known) {
        EXPECT_EQ(finalCode(pair.input), pair.expected) << pair.input;
    }
    EXPECT_EQ(rows.front().key, "pohon 4 x 4");
    EXPECT_EQ(rows.back().key, "WC");
}

TEST(CodeTables, EveryEquipmentItemAloneGivesItsCode) {
    for (const CodeRow& row : equipmentRows()) {
        const EquipmentCoding coding = codeEquipment(cp(row.key));
        EXPECT_EQ(u(coding.text), std::string(row.key) + ";");
        EXPECT_EQ(u(coding.codes), finalCode(row.key) + ";") << row.key;
        EXPECT_EQ(coding.uncoded, "") << row.key;
    }
}

TEST(CodeTables, AllEquipmentRowsInOneTextGiveTheCodesOfTheFirstHundred) {
    std::string text;
    std::string codes;
    const auto rows = equipmentRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        text += cp(rows[i].key) + ";";
        if (i < kMaxEquipmentItems) {
            codes += finalCode(rows[i].key) + ";";
        }
    }
    const EquipmentCoding coding = codeEquipment(text);
    EXPECT_EQ(coding.text, text);
    EXPECT_EQ(u(coding.codes), codes);
    EXPECT_EQ(coding.uncoded, "");
}

TEST(CodeTables, EquipmentNormalisationAndSplitting) {
    const struct {
        const char* stock;
        const char* text;
        const char* codes;
        const char* uncoded;
    } cases[] = {
        {"ABS; alarm;xenonové světlomety;tažná koule ",
         "ABS; alarm;xenonové světlomety;tažná koule;", "eq_abs;eq_alarm;eq_xenon;",
         "tažná koule, "},
        {"el. okna;", "el. okna;", "eq_el_contr_win;", ""},
        {"el. okna", "el. okna;", "eq_el_contr_win;", ""},
        // Empty items count and are listed as having no code.
        {"ABS;;", "ABS;;", "eq_abs;", ", "},
        {"ABS;;x", "ABS;;x;", "eq_abs;", ", x, "},
        {";", ";", "", ", "},
        {"", "", "", ", "},
        {" ", "", "", ", "},
        // One leading space of an item is dropped, a second one stays.
        {"  ABS", "  ABS;", "", " ABS, "},
        {"ABS; ABS", "ABS; ABS;", "eq_abs;eq_abs;", ""},
        // Only one trailing space of the whole text is dropped; items keep theirs.
        {"ABS  ", "ABS ;", "", "ABS , "},
        {"ABS ;EDS", "ABS ;EDS;", "eq_EDS;", "ABS , "},
        {"ABS; ", "ABS;", "eq_abs;", ""},
        {"ABS;  ", "ABS; ;", "eq_abs;", ", "},
        // Exact comparison, no trimming of other blanks.
        {"abs;Klimatizace;klimatizace", "abs;Klimatizace;klimatizace;", "eq_man_aircon;",
         "abs, klimatizace, "},
        {"\tABS;ABS\r\n", "\tABS;ABS\r\n;", "", "\tABS, ABS\r\n, "},
        {"el. okna;el. přední okna;spoiler, křídlo", "el. okna;el. přední okna;spoiler, křídlo;",
         "eq_el_contr_win;eq_el_contr_front_win;eq_spoilers;", ""},
    };
    for (const auto& c : cases) {
        const EquipmentCoding coding = codeEquipment(cp(c.stock));
        EXPECT_EQ(u(coding.text), c.text) << "stock \"" << c.stock << '"';
        EXPECT_EQ(u(coding.codes), c.codes) << "stock \"" << c.stock << '"';
        EXPECT_EQ(u(coding.uncoded), c.uncoded) << "stock \"" << c.stock << '"';
    }
}

TEST(CodeTables, AtMostAHundredEquipmentItemsAreCoded) {
    std::string manyCoded;
    std::string hundredCodes;
    for (int i = 0; i < 150; ++i) {
        manyCoded += "ABS;";
        hundredCodes += i < 100 ? "eq_abs;" : "";
    }
    const EquipmentCoding coded = codeEquipment(manyCoded);
    EXPECT_EQ(coded.text, manyCoded);
    EXPECT_EQ(coded.codes, hundredCodes);

    // Empty items count towards the hundred, so the 101st item is not coded.
    const std::string emptyThenAbs = std::string(100, ';') + "ABS";
    const EquipmentCoding skipped = codeEquipment(emptyThenAbs);
    EXPECT_EQ(skipped.text, emptyThenAbs + ";");
    EXPECT_EQ(skipped.codes, "");
    std::string hundredEmpty;
    for (int i = 0; i < 100; ++i) {
        hundredEmpty += ", ";
    }
    EXPECT_EQ(skipped.uncoded, hundredEmpty);
}

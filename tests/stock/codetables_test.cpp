#include "base/cp1250.h"
#include "stock/codetables.h"

#include <gtest/gtest.h>
#include <span>
#include <string>

using namespace kobrenta;

// The tables below are a transcription of their own, typed apart from the program's tables:
// the codes are the ad server's interface, so a slip in either one must show here. Texts are
// written in UTF-8 and handed to the code in windows-1250; results are turned back into UTF-8
// so that a failure reads well.

namespace {

struct Pair {
    const char* input;
    const char* expected;
};

std::string w(std::string_view utf8) {
    return cp1250::fromUtf8(utf8);
}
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

// All 109 rows of the equipment table in their order, each with the code the item ends up
// with: "el. okna" stands twice and gives the code of its later row both times.
const Pair kEquipment[] = {
    {"pohon 4 x 4", "eq_all_wheel_drive"},
    {"ABS", "eq_abs"},
    {"přídavné světlomety", "eq_additional_lights"},
    {"nastavitelný volant", "eq_adjustable_drive_wheel"},
    {"výškově nastavitelná sedadla", "eq_adjustable_seat"},
    {"alarm", "eq_alarm"},
    {"aut. klimatizace", "eq_aut_aircon"},
    {"aut. převodovka", "eq_aut_gear"},
    {"centrální zamykání", "eq_central_lock"},
    {"2 x airbag", "eq_co_driver_airbag"},
    {"airbag řidiče", "eq_driver_airbag"},
    {"el. okna", "eq_el_contr_win"}, // not eq_el_contr_back_win: the later row wins
    {"el. přední okna", "eq_el_contr_front_win"},
    {"el. zrcátka", "eq_el_contr_mirrors"},
    {"el. okna", "eq_el_contr_win"},
    {"zámek řadící páky", "eq_gear_lock"},
    {"vyhřívané přední sklo", "eq_heated_head_win"},
    {"vyhřívaná zrcátka", "eq_heated_mirror"},
    {"vyhřívaná sedadla", "eq_heated_seats"},
    {"tažné zařízení", "eq_hitch"},
    {"imobilizér", "eq_immobilizer"},
    {"potahy kůže", "eq_leather_trim"},
    {"hliníková kola", "eq_lite_disky"},
    {"Klimatizace", "eq_man_aircon"},
    {"manuální převodovka", "eq_man_gear"},
    {"multifunkční volant", "eq_multi_drive_wheel"},
    {"satelitní navigace", "eq_nav_sys"},
    {"palubní počítač", "eq_on_board_comp"},
    {"centrál dálkový", "eq_pager"},
    {"indikátor parkování", "eq_park_assistent"},
    {"Rádio", "eq_radio"},
    {"střešní nosič", "eq_roofrack"},
    {"střešní okno", "eq_roof_win"},
    {"4 x airbag", "eq_side_airbag"},
    {"spoiler, křídlo", "eq_spoilers"},
    {"posilovač řízení", "eq_steering_booster"},
    {"tempomat", "eq_tempomat"},
    {"tónovaná skla", "eq_tonned_win"},
    {"xenonové světlomety", "eq_xenon"},
    {"aut. uzávěrka dif.", "eq_aut_uzaverka_dif"},
    {"autochladnička", "eq_autochladnicka"},
    {"CD přehrávač", "eq_CD prehravac"},
    {"dělená zadní sedadla", "eq_delena_zadni_sedadla"},
    {"dětská sedačka", "eq_detska_sedacka"},
    {"dřevěné obložení", "eq_drevene_oblozeni"},
    {"EDS", "eq_EDS"},
    {"el. seřiditelná sedadla", "eq_el_seriditelna_sedadla"},
    {"nezávislé topení", "eq_nezavisle_topeni"},
    {"ochranné rámy", "eq_ochranne_ramy"},
    {"originál autorádio", "eq_original_autoradio"},
    {"ostřikovače světlometů", "eq_ostrikovace_svetlometu"},
    {"otáčkoměr", "eq_otackomer"},
    {"pevná střecha", "eq_pevna_strecha"},
    {"protiprokluzový systém kol (ASR)", "eq_ASR"},
    {"příprava pro rádio", "eq_priprava_pro_radio"},
    {"příprava pro regulace tuhosti podvozku", "eq_priprava_regulace_tuhosti_podvozku"},
    {"regulace výšky podvozku", "eq_regulace_vysky_podvozku"},
    {"senzor stěračů", "eq_senzor_steracu"},
    {"shrnovací střecha", "eq_shrnovaci_strecha"},
    {"síťka mezistěny zavazadlového prostoru", "eq_sitka_mezisteny_zavazadloveho_prostoru"},
    {"ski box", "eq_ski_box"},
    {"sportovní podvozek", "eq_sportovni_podvozek"},
    {"sportovní sedadla", "eq_sportovni_sedadla"},
    {"stabilizace podvozku (ESP)", "eq_stabilizace_podvozku_(ESP)"},
    {"střešní šíbr el.", "eq_stresni_sibr_el"},
    {"střešní šíbr man.", "eq_stresni_sibr_man"},
    {"tachograf", "eq_tachograf"},
    {"telefon", "eq_telefon"},
    {"televize", "eq_televize"},
    {"venkovní teploměr", "eq_venkovni_teplomer"},
    {"zadní stěrač", "eq_zadní_sterac"},
    {"zaslepení zámků", "eq_zaslepeni_zamku"},
    {"airbrush", "eq_airbrush"},
    {"brašny", "eq_brasny"},
    {"dálkový start", "eq_dalkovy_start"},
    {"kufry", "eq_kufry"},
    {"laděný výfuk", "eq_ladeny_vyfuk"},
    {"padáky", "eq_padaky"},
    {"tlumič řízení", "eq_tlumic_rizeni"},
    {"1 lůžko", "eq_1_luzko"},
    {"2 lůžka", "eq_2 luzka"},
    {"boční spoilery", "eq_bocni_spoilery"},
    {"CB vysílačka", "eq_CB_vysilacka"},
    {"intardér", "eq_intarder"},
    {"kávovar", "eq_kavovar"},
    {"mikrovlná trouba", "eq_mikrovlna_trouba"},
    {"ochranné rámy", "eq_ochranne_ramy"},
    {"plní 'EURO 0'", "eq_plni_EURO_0"},
    {"plní 'EURO I'", "eq_plni_EURO_I"},
    {"plní 'EURO II'", "eq_plni_EURO_II"},
    {"plní 'EURO III'", "eq_plni_EURO_III"},
    {"pohon 6 x 4", "eq_pohon_6x4"},
    {"pohon 6 x 6", "eq_pohon_6x6"},
    {"pohon 8 x 4", "eq_pohon_8x4"},
    {"pohon 8 x 8", "eq_pohon_8x8"},
    {"retardér", "eq_retarder"},
    {"střešní spoiler", "eq_stresni_spoiler"},
    {"video", "eq_video"},
    {"vnitřní teploměr", "eq_vnitrni_teplomer"},
    {"výbava ADR", "eq_vybava_ADR"},
    {"boiler", "eq_boiler"},
    {"CD měnič", "eq_CD_menic"},
    {"dvojitá okna", "eq_dvojita_okna"},
    {"eurograf", "eq_eurograf"},
    {"intercom", "eq_intercom"},
    {"měnič 220 V", "eq_menic_220V"},
    {"nezávislé topení", "eq_nezavisle_topeni"},
    {"polohovací sedadla", "eq_polohovaci_sedadla"},
    {"WC", "eq_WC"},
};

// A row left out of both transcriptions would go unnoticed otherwise.
static_assert(std::size(kKinds) == 10 && std::size(kColours) == 23 && std::size(kCountries) == 8 &&
              std::size(kBodies) == 41 && std::size(kEquipment) == 109);

void expectEveryPair(std::string (*lookup)(std::string_view), std::span<const Pair> pairs) {
    for (const Pair& pair : pairs) {
        EXPECT_EQ(u(lookup(w(pair.input))), pair.expected) << "input \"" << pair.input << '"';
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
        const FuelCodes codes = fuelCodes(w(c.fuel));
        EXPECT_EQ(codes.code, c.code) << "fuel \"" << c.fuel << '"';
        EXPECT_EQ(codes.lpg, c.lpg) << "fuel \"" << c.fuel << '"';
    }
}

TEST(CodeTables, EveryBodyCodeWinsOverTheBodyInWords) {
    for (const Pair& body : kBodies) {
        EXPECT_EQ(u(bodyType(w(body.input), w("kombi"))), body.expected) << body.input;
        EXPECT_EQ(u(bodyType(w(body.input), "")), body.expected) << body.input;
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
        EXPECT_EQ(u(bodyType(w(c.code), w(c.words))), c.expected)
            << "code \"" << c.code << "\", words \"" << c.words << '"';
    }
}

TEST(CodeTables, EveryEquipmentItemAloneGivesItsCode) {
    for (const Pair& row : kEquipment) {
        const EquipmentCoding coding = codeEquipment(w(row.input));
        EXPECT_EQ(u(coding.text), std::string(row.input) + ";");
        EXPECT_EQ(u(coding.codes), std::string(row.expected) + ";") << row.input;
        EXPECT_EQ(coding.uncoded, "") << row.input;
    }
}

TEST(CodeTables, AllEquipmentRowsInOneTextGiveTheCodesOfTheFirstHundred) {
    std::string text;
    std::string codes;
    for (std::size_t i = 0; i < std::size(kEquipment); ++i) {
        text += w(kEquipment[i].input) + ";";
        if (i < kMaxEquipmentItems) {
            codes += std::string(kEquipment[i].expected) + ";";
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
        const EquipmentCoding coding = codeEquipment(w(c.stock));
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

/*
 * Translates the host program's Czech stock texts into the ad server's codes. Each table is a
 * constexpr array of UTF-8 rows that buildMap turns, on the first call of its lookup, into a
 * windows-1250 hash map held in a function-local static; a lookup compares whole texts and on a
 * miss returns a fixed default or, for body types, the caller's words. Equipment lists go through
 * three steps: normaliseEquipment tidies the end of the text, equipmentItems cuts it at each ";",
 * and codeItem files each item under codes or uncoded.
 */
#include "stock/codetables.h"

#include "base/cp1250.h"

#include <functional>
#include <unordered_map>
#include <vector>

namespace kobrenta {

namespace {

using Row = CodeRow;

// Several kinds share one code, but each key appears once; keys are lower-case, so "Osobní" falls
// to "ostatni".
constexpr Row kKindRows[] = {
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

// Shaded colours are whole keys of their own: "světle modrá" is matched as one text, never as
// "modrá" with a prefix.
constexpr Row kColourRows[] = {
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

// "A", "D" and "NL" map to themselves; the other marks get a different code.
constexpr Row kCountryRows[] = {
    {"CZ", "CR"},  {"SK", "SR"}, {"A", "A"},  {"D", "D"},
    {"CH", "SVY"}, {"F", "FR"},  {"I", "IT"}, {"NL", "NL"},
};

// Upper and lower case are separate keys with different bodies, and seven body names are shared by
// two keys each, such as "SUV" for "d" and "e" or "valník" for "N" and "V".
constexpr Row kBodyRows[] = {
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

// Where a stock item has two rows, the later one counts. "ochranné rámy" and "nezávislé
// topení" are simply repeated with the same code.
constexpr Row kEquipmentRows[] = {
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
    {"el. okna", "eq_el_contr_back_win"},
    {"el. přední okna", "eq_el_contr_front_win"},
    {"el. zrcátka", "eq_el_contr_mirrors"},
    // "el. okna" a second time: being later, this code is the one it gets.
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

// Lets a map of std::string keys be searched with a std::string_view.
struct TextHash {
    using is_transparent = void;
    // Hashing through string_view gives a std::string key and a string_view of the same characters
    // the same hash, which the transparent lookup in find relies on.
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

using CodeMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

// The rows in windows-1250; a later row replaces an earlier one with the same key.
CodeMap buildMap(std::span<const Row> rows) {
    // The reserve uses the row count, which exceeds the final size where keys repeat, as in the
    // equipment table.
    CodeMap map;
    map.reserve(rows.size());
    for (const Row& row : rows) {
        // insert_or_assign is what makes a later row replace an earlier one; a plain insert would
        // keep the first.
        map.insert_or_assign(cp1250::fromUtf8(row.key), cp1250::fromUtf8(row.code));
    }
    return map;
}

const std::string* find(const CodeMap& map, std::string_view key) {
    // The transparent hash together with std::equal_to<> lets a string_view be looked up without
    // building a std::string.
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

std::string codeOr(const CodeMap& map, std::string_view key, std::string_view fallback) {
    const std::string* code = find(map, key);
    // Any miss, the empty key included, returns the fallback as a new string.
    return code ? *code : std::string(fallback);
}

std::string normaliseEquipment(std::string_view stockEquipment) {
    std::string text(stockEquipment);
    // Only one trailing space goes: "ABS  " becomes "ABS ;", whose item "ABS " then misses the
    // table and lands in uncoded.
    if (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    // An empty text, or one that was a single space, stays empty; "ABS; " loses its space and
    // already ends in ";", so nothing is added.
    if (!text.empty() && text.back() != ';') {
        text += ';';
    }
    return text;
}

// The items of a normalised text, each the piece before a ";"; the empty text is one empty
// item.
std::vector<std::string_view> equipmentItems(std::string_view text) {
    // A non-empty normalised text ends in ";", so every item, the last included, is followed by a
    // separator and the loop finds it.
    if (text.empty()) {
        return {std::string_view{}};
    }
    std::vector<std::string_view> items;
    std::size_t start = 0;
    // The loop stops after kMaxEquipmentItems items, so with 101 items the last one is kept only
    // in coding.text; ";;" gives an empty item, which is kept.
    for (std::size_t end = text.find(';');
         end != std::string_view::npos && items.size() < kMaxEquipmentItems;
         end = text.find(';', start)) {
        items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

void codeItem(std::string_view item, EquipmentCoding& coding) {
    static const CodeMap map = buildMap(kEquipmentRows);
    // Only one leading space is dropped: "ABS;  EDS;" gives the items "ABS" and " EDS", and the
    // second misses.
    if (item.starts_with(' ')) {
        item.remove_prefix(1);
    }
    // A hit appends the code and ";", a miss appends the item and ", ", so an empty item adds
    // exactly ", ".
    if (const std::string* code = find(map, item)) {
        coding.codes += *code;
        coding.codes += ';';
    } else {
        coding.uncoded += item;
        coding.uncoded += ", ";
    }
}

} // namespace

std::string kindCode(std::string_view stockKind) {
    // Each lookup builds its map once; the language makes the initialisation of a function-local
    // static thread-safe.
    static const CodeMap map = buildMap(kKindRows);
    return codeOr(map, stockKind, "ostatni");
}

std::string colourCode(std::string_view stockColour) {
    static const CodeMap map = buildMap(kColourRows);
    return codeOr(map, stockColour, "other");
}

std::string countryCode(std::string_view countryMark) {
    static const CodeMap map = buildMap(kCountryRows);
    return codeOr(map, countryMark, "other");
}

FuelCodes fuelCodes(std::string_view stockFuel) {
    // The comparison is exact: "Nafta" or "LPG " give petrol without the LPG flag.
    if (stockFuel == "nafta") {
        return {"inz_nafta", "0"};
    }
    if (stockFuel == "LPG") {
        return {"inz_benzin", "1"};
    }
    return {"inz_benzin", "0"};
}

std::string bodyType(std::string_view bodyCode, std::string_view bodyInWords) {
    static const CodeMap map = buildMap(kBodyRows);
    // The fallback is the caller's text, not a fixed default; a code longer than one character
    // always misses, since every key is a single character.
    return codeOr(map, bodyCode, bodyInWords);
}

std::span<const CodeRow> equipmentRows() {
    // The span covers the UTF-8 rows in source order, duplicates included, not the converted map.
    return kEquipmentRows;
}

EquipmentCoding codeEquipment(std::string_view stockEquipment) {
    EquipmentCoding coding;
    // The items are views into coding.text, which codeItem leaves untouched, so they stay valid
    // for the whole loop.
    coding.text = normaliseEquipment(stockEquipment);
    for (std::string_view item : equipmentItems(coding.text)) {
        codeItem(item, coding);
    }
    return coding;
}

} // namespace kobrenta

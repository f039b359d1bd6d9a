/*
 * Builds the demo stock for two databases from fixed tables of cars written in UTF-8. demoStock
 * picks a table, and stockOf turns each entry into a StockVehicle through vehicleOf. The entry's
 * position serves as an index that cycles the inspection year, owner count, service-book and
 * accident flags, and load. markSpecialCases then changes chosen vehicles by position. Texts are
 * converted to code page 1250 on the way. setItem edits the technical-data string in place, so
 * that string must be built before the special cases run.
 */
#include "tools/demo/demostock.h"

#include "base/cp1250.h"

#include <string>
#include <string_view>

namespace kobrenta::demo {
namespace {

using stockgen::StockVehicle;

// A vehicle as the dealer describes it; texts in UTF-8.
struct DemoCar {
    // Order number; photoList also uses it to name the photo files.
    const char* order;
    const char* kind;
    const char* make;
    const char* model;
    const char* type;
    char body; // body code of the technical data
    int doors;
    int seats;
    const char* colour;
    bool metallic;
    const char* fuel;
    int km;
    const char* since; // "DD.MM.YYYY" in operation since, or "M/YYYY" made in
    int kw;
    int ccm;
    int price;
    // How many photo file names photoList makes, numbered from 1.
    int photos;
    // One of the ';'-terminated lists below; vehicleOf converts it to code page 1250.
    const char* equipment;
};

// Equipment lists shared by several cars; each item ends with ';'.
constexpr const char* kBasic = "ABS;airbag řidiče;posilovač řízení;centrální zamykání;Rádio;";
constexpr const char* kComfort =
    "ABS;2 x airbag;centrální zamykání;el. okna;el. zrcátka;Klimatizace;Rádio;imobilizér;";
constexpr const char* kFamily = "ABS;4 x airbag;centrální zamykání;el. okna;Klimatizace;"
                                "tažné zařízení;dělená zadní sedadla;střešní nosič;";
constexpr const char* kHigh =
    "ABS;4 x airbag;aut. klimatizace;centrál dálkový;el. okna;el. zrcátka;vyhřívaná sedadla;"
    "tempomat;palubní počítač;hliníková kola;stabilizace podvozku (ESP);CD přehrávač;"
    "park. senzory;";
constexpr const char* kVan = "ABS;airbag řidiče;posilovač řízení;centrální zamykání;"
                             "tažné zařízení;příprava pro rádio;přepážka nákladového prostoru;";

// First database: 24 vehicles, all but the last of kind "osobní". markSpecialCases refers to them
// by position, so reordering or removing rows moves those cases onto other cars.
const DemoCar kDatabase1[] = {
    {"24001", "osobní", "Škoda", "Octavia", "1.9 TDI Elegance", 'B', 5, 5, "stříbrná", true,
     "nafta", 187000, "15.03.2020", 77, 1896, 324900, 4, kFamily},
    {"24002", "osobní", "Škoda", "Fabia", "1.2 HTP Classic", 'a', 5, 5, "bílá", false, "Benzin MIX",
     98500, "02.06.2021", 44, 1198, 212900, 3, kBasic},
    {"24003", "osobní", "Škoda", "Superb", "2.0 TDI Comfort", 'b', 4, 5, "černá", true, "nafta",
     214000, "20.11.2019", 103, 1968, 422900, 6, kHigh},
    {"24004", "osobní", "Volkswagen", "Golf", "1.6 Comfortline", 'a', 5, 5, "tmavě modrá", true,
     "Benzin MIX", 142300, "11.04.2018", 75, 1595, 297900, 4, kComfort},
    {"24005", "osobní", "Volkswagen", "Passat", "2.0 TDI Highline", 'B', 5, 5, "tmavě šedá", true,
     "nafta", 231000, "09.09.2019", 103, 1968, 449900, 5, kHigh},
    {"24006", "osobní", "Ford", "Focus", "1.6 TDCi Trend", 'B', 5, 5, "modrá", false, "nafta",
     165000, "27.01.2020", 66, 1560, 274900, 3, kComfort},
    {"24007", "osobní", "Ford", "Mondeo", "2.0 Ghia", 'b', 4, 5, "vínová", true, "LPG", 198000,
     "5/2017", 107, 1999, 224900, 3, kHigh},
    {"24008", "osobní", "Renault", "Mégane", "1.5 dCi Expression", 'a', 5, 5, "červená", false,
     "nafta", 176500, "14.05.2019", 78, 1461, 237900, 4, kComfort},
    {"24009", "osobní", "Renault", "Clio", "1.2 16V Dynamique", 'a', 3, 5, "žlutá", false,
     "Benzin MIX", 87000, "30.07.2020", 55, 1149, 199900, 2, kBasic},
    {"24010", "osobní", "Peugeot", "307", "1.6 HDi SW", 'B', 5, 7, "světle šedá", true, "nafta",
     205000, "18.10.2017", 80, 1560, 212900, 4, kFamily},
    {"24011", "osobní", "Peugeot", "206", "1.4 XR", 'a', 3, 5, "bílá", false, "Benzin MIX", 123400,
     "3/2016", 55, 1360, 124900, 3, kBasic},
    {"24012", "osobní", "Hyundai", "i30", "1.6 CRDi Comfort", 'a', 5, 5, "tmavě červená", true,
     "nafta", 76000, "12.02.2021", 85, 1582, 497900, 5, kComfort},
    {"24013", "osobní", "Hyundai", "Tucson", "2.0 CRDi 4WD", 'd', 5, 5, "tmavě zelená", true,
     "nafta", 158000, "06.06.2018", 83, 1991, 472900, 6, kHigh},
    {"24014", "osobní", "Opel", "Astra", "1.7 CDTI Enjoy", 'B', 5, 5, "stříbrná", true, "nafta",
     181000, "23.08.2018", 74, 1686, 249900, 4, kFamily},
    {"24015", "osobní", "Opel", "Corsa", "1.0 12V", 'a', 5, 5, "zelená", false, "Benzin MIX", 64000,
     "09.01.2020", 44, 998, 224900, 3, kBasic},
    {"24016", "osobní", "Toyota", "Corolla", "1.4 VVT-i Terra", 'b', 4, 5, "šedá", true,
     "Benzin MIX", 134000, "17.03.2017", 71, 1398, 262900, 4, kComfort},
    {"24017", "osobní", "Škoda", "Roomster", "1.4 16V Style", 'c', 5, 5, "oranžová", false,
     "Benzin MIX", 59000, "21.05.2021", 63, 1390, 547900, 5, kFamily},
    {"24018", "osobní", "Kia", "Cee'd", "1.4 CVVT LX", 'a', 5, 5, "světle modrá", true, "LPG",
     112000, "04.12.2019", 80, 1396, 349900, 4, kComfort},
    {"24019", "osobní", "Dacia", "Logan", "1.4 MPI Ambiance", 'b', 4, 5, "béžová", false,
     "Benzin MIX", 71500, "28.02.2020", 55, 1390, 222900, 2, kBasic},
    {"24020", "osobní", "Audi", "A4", "2.5 TDI quattro Avant", 'B', 5, 5, "černá", true, "nafta",
     268000, "10.10.2015", 132, 2496, 372900, 6, kHigh},
    {"24021", "osobní", "BMW", "320d", "Touring", 'B', 5, 5, "tmavě modrá", true, "nafta", 224000,
     "15.06.2018", 120, 1995, 572900, 5, kHigh},
    {"24022", "osobní", "Citroën", "C4 Picasso", "1.6 HDi Exclusive", 'c', 5, 7, "hnědá", true,
     "nafta", 139000, "01.09.2020", 80, 1560, 597900, 4, kFamily},
    {"24023", "osobní", "Seat", "Leon", "1.9 TDI Stylance", 'a', 5, 5, "červená", false, "nafta",
     172000, "07.07.2018", 77, 1896, 337900, 3, kComfort},
    {"24024", "terénní", "Suzuki", "Grand Vitara", "1.9 DDiS 4x4", 'I', 5, 5, "zelená", true,
     "nafta", 143000, "19.04.2019", 95, 1870, 622900, 5, kFamily},
};

// Second database: 16 vehicles, the first eight of kind "užitkový". vehicleOf gives those a load
// and variantaTs "1". markSpecialCases again refers to them by position.
const DemoCar kDatabase2[] = {
    {"31001", "užitkový", "Volkswagen", "Transporter", "1.9 TDI skříň", 'F', 4, 3, "bílá", false,
     "nafta", 254000, "12.03.2017", 77, 1896, 397900, 4, kVan},
    {"31002", "užitkový", "Ford", "Transit", "2.4 TDCi valník", 'N', 2, 3, "bílá", false, "nafta",
     298000, "6/2016", 85, 2402, 372900, 3, kVan},
    {"31003", "užitkový", "Renault", "Master", "2.5 dCi L2H2", 'F', 4, 3, "světle šedá", false,
     "nafta", 221000, "25.05.2018", 88, 2463, 472900, 4, kVan},
    {"31004", "užitkový", "Peugeot", "Partner", "1.6 HDi Komfort", 'G', 5, 2, "modrá", false,
     "nafta", 147000, "08.08.2019", 55, 1560, 249900, 3, kVan},
    {"31005", "užitkový", "Škoda", "Praktik", "1.2 HTP", 'F', 3, 2, "bílá", false, "Benzin MIX",
     91000, "14.11.2020", 51, 1198, 297900, 2, kBasic},
    {"31006", "užitkový", "Citroën", "Jumper", "2.2 HDi 35 L3H2", 'F', 4, 3, "bílá", false, "nafta",
     187000, "03.02.2020", 74, 2198, 622900, 5, kVan},
    {"31007", "užitkový", "Hyundai", "H-1", "2.5 CRDi bus", 'J', 4, 9, "stříbrná", true, "nafta",
     205000, "17.09.2017", 85, 2497, 572900, 4, kComfort},
    {"31008", "užitkový", "Fiat", "Ducato", "2.3 JTD Maxi", 'F', 4, 3, "bílá", false, "nafta",
     276000, "21.06.2018", 81, 2287, 447900, 3, kVan},
    {"31009", "osobní", "Škoda", "Octavia", "2.0 TDI RS", 'a', 5, 5, "tmavě šedá", true, "nafta",
     168000, "30.04.2019", 125, 1968, 549900, 6, kHigh},
    {"31010", "osobní", "Volkswagen", "Touran", "1.9 TDI Trendline", 'c', 5, 7, "světle zelená",
     true, "nafta", 196000, "13.01.2017", 77, 1896, 399900, 4, kFamily},
    {"31011", "osobní", "Ford", "Fiesta", "1.3 Ambiente", 'a', 3, 5, "růžová", false, "Benzin MIX",
     104000, "22.10.2016", 51, 1299, 149900, 2, kBasic},
    {"31012", "osobní", "Renault", "Scénic", "1.9 dCi Dynamique", 'c', 5, 5, "tmavě modrá", true,
     "nafta", 189000, "2/2017", 88, 1870, 272900, 4, kFamily},
    {"31013", "osobní", "Peugeot", "407", "2.0 HDi Executive", 'b', 4, 5, "černá", true, "nafta",
     211000, "16.12.2017", 100, 1997, 362900, 5, kHigh},
    {"31014", "osobní", "Hyundai", "Getz", "1.1 GL", 'a', 5, 5, "fialová", false, "Benzin MIX",
     82000, "11.05.2018", 48, 1086, 187900, 3, kBasic},
    {"31015", "osobní", "Mazda", "6", "2.0 CD Exclusive", 'B', 5, 5, "tmavě hnědá", true, "nafta",
     177000, "29.08.2018", 105, 1998, 412900, 4, kHigh},
    {"31016", "osobní", "Nissan", "Qashqai", "1.5 dCi Acenta", 'd', 5, 5, "stříbrná", true, "nafta",
     88000, "05.03.2020", 78, 1461, 747900, 5, kHigh},
};

// Converts a UTF-8 literal into the code page 1250 text that the StockVehicle fields hold here.
std::string cp(const char* utf8) {
    return cp1250::fromUtf8(utf8);
}

// Every body code used in the two tables has a case; any other code gives an empty text.
const char* bodyWords(char code) {
    switch (code) {
    case 'a':
        return "hatchback";
    case 'b':
        return "sedan";
    case 'B':
        return "kombi";
    case 'c':
        return "MPV";
    case 'd':
        return "SUV";
    case 'F':
        return "užitkové vozidlo";
    case 'G':
        return "VAN";
    case 'I':
        return "terénní vozidlo";
    case 'J':
        return "minibus";
    case 'N':
        return "valník";
    }
    return "";
}

// The technical inspection, in the month the vehicle came on the road, next year or the one
// after.
std::string inspectionUntil(const DemoCar& car, int index) {
    // A "DD.MM.YYYY" date gives its month, so "15.03.2020" at index 0 gives "03/2027". An "M/YYYY"
    // date always gives "06", so "5/2017" at index 6 gives "06/2027". Odd indexes get 2028.
    const std::string_view since(car.since);
    const std::string month = since.size() == 10 ? std::string(since.substr(3, 2)) : "06";
    return month + "/" + std::to_string(2027 + index % 2);
}

void setDates(StockVehicle& v, const DemoCar& car, int index) {
    const std::string since(car.since);
    const std::size_t slash = since.find('/');
    // Without a slash, the text is an operation date kept whole in provozOd. "5/2017" instead
    // splits into mesicVyroby "5" and rokVyroby "2017", and provozOd is left untouched.
    if (slash == std::string::npos) {
        v.provozOd = since;
    } else {
        v.mesicVyroby = since.substr(0, slash);
        v.rokVyroby = since.substr(slash + 1);
    }
    v.stkDo = inspectionUntil(car, index);
}

std::string technicalDataOf(const DemoCar& car, int index) {
    // Indexes 2, 5, 8 … get "N" for serviceBook, and indexes 4, 9, 14 … get "N" for noAccident.
    const bool serviceBook = index % 3 != 2;
    const bool noAccident = index % 5 != 4;
    // The body code goes in twice: raw, and as words from bodyWords.
    return stockgen::technicalData({{1, cp(car.model)},
                                    {2, cp(car.type)},
                                    {4, std::string(1, car.body)},
                                    {5, std::to_string(car.doors)},
                                    {16, noAccident ? "A" : "N"},
                                    {18, serviceBook ? "A" : "N"},
                                    {19, std::to_string(car.seats)},
                                    {23, "N"},
                                    {24, cp(bodyWords(car.body))},
                                    {26, "CZ"}});
}

std::vector<std::string> photoList(const DemoCar& car) {
    std::vector<std::string> lines;
    // Names use a backslash and the order number: order "24001" with 4 photos gives
    // Foto\24001_1.jpg to Foto\24001_4.jpg. Zero photos gives an empty list.
    for (int n = 1; n <= car.photos; ++n)
        lines.push_back("Foto\\" + std::string(car.order) + "_" + std::to_string(n) + ".jpg");
    return lines;
}

StockVehicle vehicleOf(const DemoCar& car, int index) {
    StockVehicle v;
    v.cisZak = car.order;
    // Every vehicle starts as offered; markSpecialCases later marks some of them sold.
    v.stavZakazky = cp("nabízeno");
    v.prodejCena = std::to_string(car.price);
    v.vykon = std::to_string(car.kw);
    v.fotky = photoList(car);
    v.druhVozidla = cp(car.kind);
    v.znackaVozidla = cp(car.make);
    v.vykupRezerva1 = technicalDataOf(car, index);
    v.barvaVozidla = cp(car.colour);
    v.metaliza = car.metallic;
    v.palivo = cp(car.fuel);
    v.stavTachom = std::to_string(car.km);
    setDates(v, car, index);
    // Every fourth vehicle (index 3, 7, 11 …) has two owners.
    v.pocetMajitelu = index % 4 == 3 ? "2" : "1";
    // Compared on the UTF-8 table text before conversion, so it must match the table's spelling
    // exactly.
    const bool utility = std::string_view(car.kind) == "užitkový";
    v.variantaTs = utility ? "1" : "0";
    v.obsahMotoru = std::to_string(car.ccm);
    // The load of a utility vehicle cycles by index from 900 to 1600 in steps of 100; index 3
    // gives 1200. Other vehicles get an empty text.
    v.nosnost = utility ? std::to_string(900 + 100 * (index % 8)) : "";
    v.vybava = cp(car.equipment);
    return v;
}

// What sets some vehicles apart: sold, reserved, priced without VAT, a leasing take-over,
// an import, a note for the advertisement.
void setItem(StockVehicle& v, int item, const std::string& value) {
    // Finds the item-th '*'-separated field of vykupRezerva1, counting from zero. The loop steps
    // past item separators, so item 2 of "x*y*z" starts at "z".
    std::size_t start = 0;
    for (int n = 0; n < item; ++n)
        start = v.vykupRezerva1.find('*', start) + 1;
    // When no '*' follows the field, end is npos and replace runs to the end of the text, so the
    // last field can be replaced too.
    const std::size_t end = v.vykupRezerva1.find('*', start);
    v.vykupRezerva1.replace(start, end - start, value);
}

void markSpecialCases(std::vector<StockVehicle>& stock, int database) {
    // Positions index the tables above: database 1 uses indexes up to 20 of its 24, and the other
    // branch uses indexes up to 15 of its 16.
    if (database == 1) {
        stock[2].stavZakazky = cp("prodáno");
        stock[8].stavZakazky = cp("prodáno");
        stock[19].stavZakazky = cp("prodáno");
        stock[5].rezJmeno = cp("Jan Dvořák, Kolín");
        stock[20].vykupRezerva2 = cp("Dovoz z Německa, kompletní servisní historie.");
        // setItem edits the technical data that vehicleOf already built. These calls rely on that
        // string having more '*' separators than the item number.
        setItem(stock[20], 26, "D");
        setItem(stock[12], 13, "B");
        stock[12].vykupRezerva2 = cp("Převzetí leasingu, zbývá 18 splátek po 4 990 Kč.");
        // Overwrites the value setDates computed, because the special cases run after vehicleOf.
        stock[10].stkDo = "__/____"; // not yet known to the dealer
        stock[0].vykupRezerva2 = cp("První majitel, garážováno, nekuřácké vozidlo.");
        stock[16].vykupRezerva2 = cp("Záruka 12 měsíců, možnost financování na splátky.");
    } else {
        stock[4].stavZakazky = cp("prodáno");
        setItem(stock[0], 23, "A");
        stock[0].vykupRezerva2 = cp("Odpočet DPH možný.");
        setItem(stock[5], 23, "A");
        stock[15].vykupRezerva2 = cp("Tovární záruka do 03/2027, servis pouze v autorizovaném "
                                     "servisu.");
    }
}

template <std::size_t N> std::vector<StockVehicle> stockOf(const DemoCar (&cars)[N]) {
    std::vector<StockVehicle> stock;
    // The position becomes the index behind every cycled value, so each database starts its cycles
    // at 0.
    for (std::size_t i = 0; i < N; ++i)
        stock.push_back(vehicleOf(cars[i], int(i)));
    return stock;
}

} // namespace

std::vector<StockVehicle> demoStock(int database) {
    // Any database number other than 1 yields the second table and its special cases, because both
    // here and in markSpecialCases the only test is database == 1.
    std::vector<StockVehicle> stock = database == 1 ? stockOf(kDatabase1) : stockOf(kDatabase2);
    markSpecialCases(stock, database);
    return stock;
}

} // namespace kobrenta::demo

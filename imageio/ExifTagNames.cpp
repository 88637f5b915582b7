/*
 * Turns one directory entry that ExifTags has read into a display name and a value text. The
 * entry's tag is searched for in a constant table sorted by tag number; the row found gives the
 * name, the accepted types and counts, and the formatting case that builds the value. An entry
 * that does not fit its row is refused, while a tag without a row gets a generic name and a text
 * made from its first element. The data is reached through the typed readers of ExifTags, which
 * deal with byte order and with values stored inside the entry itself. The tables are constant and
 * no call leaves state behind, so entries can be described in any order.
 */
#include "ExifTagNames.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ExifTags.h"

namespace {

// --- number formats -----------------------------------------------------------

// A zero denominator gives "Invalid" and a zero numerator "0"; 0 decimals
// give the fraction as stored (not reduced, both printed with %d as the
// display always did), else the quotient with that many decimals, computed
// from the unsigned or signed 32-bit values.
template <typename T>
GString formatFraction(T numerator, T denominator, int decimals)
{
    GString text;
    // The denominator is tested first, so 0/0 gives "Invalid" and not "0", and the division below
    // is not reached with a zero divisor. With 10 over 600, 0 decimals give "10/600" and 2
    // decimals give "0.02". Both operands become double before the division, which holds every
    // 32-bit integer exactly and avoids an integer quotient.
    if (denominator == 0)
        text = "Invalid";
    else if (numerator == 0)
        text = "0";
    else if (decimals == 0)
        text.format("%d/%d", static_cast<int32_t>(numerator), static_cast<int32_t>(denominator));
    else
        text.format("%.*f", decimals, double(numerator) / double(denominator));
    return text;
}

// Fixes the template to unsigned values, so a numerator of 3000000000 over 1 with 2 decimals gives
// "3000000000.00".
GString formatRational(uint32_t numerator, uint32_t denominator, int decimals)
{
    return formatFraction(numerator, denominator, decimals);
}

// Fixes the template to signed values, so -1 over 3 with 2 decimals gives "-0.33".
GString formatSRational(int32_t numerator, int32_t denominator, int decimals)
{
    return formatFraction(numerator, denominator, decimals);
}

// --- the table ------------------------------------------------------------------

struct EnumText {
    // As wide as the result of firstElement, so SHORT, LONG and single-byte values are compared
    // without truncation.
    uint32_t value;
    const char* text;
};

// A view of one text table: it owns nothing, so the array must outlive it, as the namespace-scope
// tables here do. The default is an empty list, in which no value is found.
struct EnumList {
    const EnumText* texts = nullptr;
    std::size_t count = 0;
};

// Takes the count from the array's type, so a table can gain or lose lines without a number to
// keep in step.
template <std::size_t N>
constexpr EnumList enumList(const EnumText (&texts)[N])
{
    return EnumList{texts, N};
}

// Selects the case of knownValue that makes the text. Each case relies on the types and the count
// its row lets through, so a row and its Show value have to be changed together. A new value needs
// its own case there; without one the text stays empty.
enum class Show : uint8_t {
    Text,             // textOf
    Signed,           // first SHORT, %d
    Unsigned,         // first SHORT or LONG, %u, then the suffix
    Rational,         // rational 0 (signed for SRATIONAL), decimals, suffix
    WhitePoint,       // rationals 0 and 1, 2 decimals, one blank between
    Defined,          // "defined"
    TransferFunction, // "defined" for 768 values, else empty
    Enumerated,       // the text of the first element, "Unknown (%d)" without one
    Flash,            // as Enumerated, but "Unknown" without a number
    BitsPerSample,
    YCbCrSubSampling,
    ExifVersion,
    ComponentConfiguration,
    SubjectArea,
    UserComment,
    FlashPixVersion,
    SubjectLocation,
    Never,            // no entry, whatever the type and count
};

// The accepted types as a bit per TIFF type number.
constexpr uint16_t bit(uint16_t type)
{
    // The result has 16 bits, so only type numbers 0 to 15 can be represented. The caller must
    // rule out larger ones first: 16 to 31 would lose their bit in the cast, and a shift by 32 or
    // more is undefined. SHORT, number 3 in TIFF, gives 8.
    return static_cast<uint16_t>(1u << type);
}
constexpr uint16_t kAscii = bit(ExifAscii);
constexpr uint16_t kShort = bit(ExifShort);
constexpr uint16_t kLong = bit(ExifLong);
// Writers may store these tags either way, so the value must be read by the entry's own type;
// firstElement does that.
constexpr uint16_t kShortLong = bit(ExifShort) | bit(ExifLong);
constexpr uint16_t kRational = bit(ExifRational);
constexpr uint16_t kSRational = bit(ExifSRational);
constexpr uint16_t kUndefined = bit(ExifUndefined);
constexpr uint16_t kAnyType = 0xFFFF;

// As an upper bound this refuses nothing, since no 32-bit count is greater. ExifTags::readEntry
// has its own, much lower limit and applies it before an entry gets here.
constexpr uint32_t kAnyCount = UINT32_MAX;

// One row of the table. The helpers below fill it by position, so a change in the order of the
// fields must be carried into each of them and into the rows written out in braces.
struct TagRule {
    // The search key: rows must stand in ascending order of it.
    uint16_t tag;
    const char* name;
    uint16_t types;
    // The accepted counts, minCount to maxCount.
    uint32_t minCount;
    // Inclusive, like minCount; equal bounds demand one exact count.
    uint32_t maxCount;
    Show show;
    // Used by the Rational case, where 0 stands for the fraction as stored and not for a rounded
    // whole number.
    int decimals = 0;
    // Appended as it stands by the Unsigned and Rational cases, so it has to bring its own leading
    // blank.
    const char* suffix = "";
    // Searched by the Enumerated and Flash cases; the other rows leave it empty.
    EnumList texts = {};
};

// A count of 0 means no restriction: the bounds become 0 and kAnyCount. Any other count is
// demanded exactly and includes the closing zero byte, so the 20 of the date tags is 19 characters
// and the zero.
constexpr TagRule text(uint16_t tag, const char* name, uint32_t count = 0)
{
    return {tag, name, kAscii, count, count ? count : kAnyCount, Show::Text};
}

// For tags with exactly one element. The case chosen may therefore read element 0 only.
constexpr TagRule one(uint16_t tag, const char* name, uint16_t types, Show show, const char* suffix = "")
{
    return {tag, name, types, 1, 1, show, 0, suffix};
}

// minCount must cover the elements the chosen case reads, unless that case looks at the count
// itself, as SubjectArea does.
constexpr TagRule counted(uint16_t tag, const char* name, uint16_t types, uint32_t minCount, uint32_t maxCount,
                          Show show)
{
    return {tag, name, types, minCount, maxCount, show};
}

// The types argument decides the sign: rationalText later picks the signed or unsigned reader by
// the entry's type, which this mask has restricted.
constexpr TagRule rational(uint16_t tag, const char* name, uint16_t types, int decimals, const char* suffix = "")
{
    return {tag, name, types, 1, 1, Show::Rational, decimals, suffix};
}

// SHORT is the usual type of these tags. The few stored as LONG or UNDEFINED must say so, or their
// entries would be refused.
constexpr TagRule enumerated(uint16_t tag, const char* name, EnumList texts, uint16_t types = kShort)
{
    return {tag, name, types, 1, 1, Show::Enumerated, 0, "", texts};
}

// Keeps a tag out of the display. Simply leaving out its row would do the opposite, as a tag
// without a row is shown as "Unknown Exif tag(...)". The empty name is not displayed, because
// describeExifEntry refuses the entry before using it.
constexpr TagRule never(uint16_t tag)
{
    return {tag, "", kAnyType, 0, kAnyCount, Show::Never};
}

// The text tables from here on are searched from the front for an equal value, so they may have
// gaps and need no particular order, unlike kRules.
constexpr EnumText kNewSubFileType[] = {{0, "Indicates main image"}, {1, "Indicates thumbnail"}};
constexpr EnumText kCompression[] = {{1, "No Compression"}, {6, "JPEG compression"}, {7, "TIFF/JPEG compression"}};
constexpr EnumText kPhotometric[] = {{1, "BlackIsZero"}, {2, "RGB"}, {6, "YCbCr"}, {32803, "CFA"}};
// There is no line for 0, so an entry holding 0 reads "Unknown (0)".
constexpr EnumText kOrientation[] = {{1, "Top-Left"},  {2, "Top-Right"},    {3, "Bottom-Right"}, {4, "Bottom-Left"},
                                     {5, "Left-Top"},  {6, "Right-Top"},    {7, "Right-Bottom"}, {8, "Left-Bottom"}};
constexpr EnumText kPlanar[] = {{1, "Chunky format"}, {2, "Planar format"}};
constexpr EnumText kResolutionUnit[] = {{1, "No unit"}, {2, "Inches (in)"}, {3, "Centimeters (cm)"}};
constexpr EnumText kYCbCrPositioning[] = {{1, "Centered"}, {2, "Co-sited"}};
constexpr EnumText kExposureProgram[] = {
    {0, "Not defined"},      {1, "Manual"},         {2, "Normal program"},
    {3, "Aperture priority"}, {4, "Shutter priority"}, {5, "Creative program"},
    {6, "Action program"},   {7, "Portrait mode"},  {8, "Landscape mode"}};
// A listed 0 gives plain "Unknown", while a value not in the list, such as 255, gives "Unknown
// (255)".
constexpr EnumText kMeteringMode[] = {{0, "Unknown"}, {1, "Average"}, {2, "Center weighted average"}, {3, "Spot"},
                                      {4, "Multi-spot"}, {5, "Pattern"}, {6, "Partial"}};
// The en dashes are UTF-8 (E2 80 93).
constexpr EnumText kLightSource[] = {
    {0, "Unknown"},
    {1, "Daylight"},
    {2, "Fluorescent"},
    {3, "Tungsten (incandescent light)"},
    {4, "Flash"},
    {9, "Fine weather"},
    {10, "Cloudy weather"},
    {11, "Shade"},
    {12, "Daylight fluorescent (D 5700 \xE2\x80\x93 7100K)"},
    {13, "Day white fluorescent (N 4600 \xE2\x80\x93 5400K)"},
    {14, "Cool white fluorescent (W 3900 \xE2\x80\x93 4500K)"},
    {15, "White fluorescent (WW 3200 \xE2\x80\x93 3700K)"},
    {17, "Standard light A"},
    {18, "Standard light B"},
    {19, "Standard light C"},
    {20, "D55"},
    {21, "D65"},
    {22, "D75"},
    {24, "ISO studio tungsten"},
    {255, "other light source"}};
// The stored number is a set of bits, but it is looked up as a whole: 93 is 64 + 24 + 4 + 1, for
// red-eye reduction, auto mode, return light not detected and flash fired. A combination without a
// line of its own, such as 8, is shown as "Unknown"; nothing is put together from the single bits.
constexpr EnumText kFlash[] = {
    {0, "Flash did not fire"},
    {1, "Flash fired"},
    {5, "Strobe return light not detected"},
    {7, "Strobe return light detected"},
    {9, "Flash fired, compulsory flash mode"},
    {13, "Flash fired, compulsory flash mode, return light not detected"},
    {15, "Flash fired, compulsory flash mode, return light detected"},
    {16, "Flash did not fire, compulsory flash mode"},
    {24, "Flash did not fire, auto mode"},
    {25, "Flash fired, auto mode"},
    {29, "Flash fired, auto mode, return light not detected"},
    {31, "Flash fired, auto mode, return light detected"},
    {32, "No flash function"},
    {65, "Flash fired, red-eye reduction mode"},
    {69, "Flash fired, red-eye reduction mode, return light not detected"},
    {71, "Flash fired, red-eye reduction mode, return light detected"},
    {73, "Flash fired, compulsory flash mode, red-eye reduction mode"},
    {77, "Flash fired, compulsory flash mode, red-eye reduction mode, return light not detected"},
    {79, "Flash fired, compulsory flash mode, red-eye reduction mode, return light detected"},
    {89, "Flash fired, auto mode, red-eye reduction mode"},
    {93, "Flash fired, auto mode, return light not detected, red-eye reduction mode"},
    {95, "Flash fired, auto mode, return light detected, red-eye reduction mode"}};
constexpr EnumText kColorSpace[] = {{1, "sRGB"}, {65535, "Uncalibrated"}};
constexpr EnumText kFocalPlaneUnit[] = {{1, "No unit"}, {2, "Inch"}, {3, "Centimeter"}};
constexpr EnumText kSensingMethod[] = {
    {1, "Not defined"},
    {2, "One-chip color area sensor"},
    {3, "Two-chip color area sensor"},
    {4, "Three-chip color area sensor"},
    {5, "Color sequential area sensor"},
    {7, "Trilinear sensor"},
    {8, "Color sequential linear sensor"}};
// Stored as UNDEFINED, so the value compared is a single byte, as for kSceneType.
constexpr EnumText kFileSource[] = {{3, "DSC"}};
constexpr EnumText kSceneType[] = {{1, "A directly photographed image"}};
constexpr EnumText kCustomRendered[] = {{0, "Normal process"}, {1, "Custom process"}};
constexpr EnumText kExposureMode[] = {{0, "Auto exposure"}, {1, "Manual exposure"}, {2, "Auto bracket"}};
constexpr EnumText kWhiteBalance[] = {{0, "Auto white balance"}, {1, "Manual white balance"}};
constexpr EnumText kSceneCaptureType[] = {{0, "Standard"}, {1, "Landscape"}, {2, "Portrait"}, {3, "Night scene"}};
constexpr EnumText kGainControl[] = {{0, "None"}, {1, "Low gain up"}, {2, "High gain up"}, {3, "Low gain down"},
                                     {4, "High gain down"}};
// Shared by Contrast and Sharpness; a changed text appears for both.
constexpr EnumText kNormalSoftHard[] = {{0, "Normal"}, {1, "Soft"}, {2, "Hard"}};
constexpr EnumText kSaturation[] = {{0, "Normal"}, {1, "Low saturation"}, {2, "High saturation"}};
constexpr EnumText kSubjectDistanceRange[] = {{0, "Unknown"}, {1, "Makro"}, {2, "Close view"}, {3, "Distant view"}};

// Every tag with a name of its own, in ascending tag order. The names keep
// their historical spellings ("DeviceSettingDesciption", "Makro", three tags
// named "GrayResponseUnit").
constexpr TagRule kRules[] = {
    enumerated(254, "NewSubFileType", enumList(kNewSubFileType), kLong),
    one(255, "SubFileType", kShort, Show::Signed),
    one(256, "ImageWidth", kShortLong, Show::Unsigned, " pixels"),
    one(257, "ImageLength", kShortLong, Show::Unsigned, " pixels"),
    counted(258, "BitsPerSample", kShort, 3, 3, Show::BitsPerSample),
    enumerated(259, "Compression", enumList(kCompression)),
    enumerated(262, "PhotometricInterpretation", enumList(kPhotometric)),
    one(263, "Thresholding", kShort, Show::Signed),
    one(264, "CellWidth", kShort, Show::Signed),
    one(265, "CellLength", kShort, Show::Signed),
    one(266, "FillOrder", kShort, Show::Signed),
    text(269, "DocumentName"),
    text(270, "ImageDescription"),
    text(271, "Make"),
    text(272, "Model"),
    counted(273, "StripOffsets", kShortLong, 1, 2, Show::Unsigned),
    enumerated(274, "Orientation", enumList(kOrientation)),
    one(277, "SamplesPerPixel", kShort, Show::Signed),
    one(278, "RowsPerStrip", kShortLong, Show::Unsigned),
    counted(279, "StripByteCounts", kShortLong, 0, kAnyCount, Show::Unsigned),
    counted(280, "MinSampleValue", kShort, 0, kAnyCount, Show::Defined),
    counted(281, "MaxSampleValue", kShort, 0, kAnyCount, Show::Defined),
    rational(282, "XResolution", kRational, 2),
    rational(283, "YResolution", kRational, 2),
    enumerated(284, "PlanarConfiguration", enumList(kPlanar)),
    text(285, "PageName"),
    rational(286, "XPosition", kRational, 2),
    rational(287, "YPosition", kRational, 2),
    counted(288, "FreeOffsets", kLong, 0, kAnyCount, Show::Defined),
    counted(289, "FreeByteCounts", kLong, 0, kAnyCount, Show::Defined),
    one(290, "GrayResponseUnit", kShort, Show::Signed),
    counted(291, "GrayResponseUnit", kShort, 0, kAnyCount, Show::Defined),
    counted(292, "Group3Options", kLong, 0, kAnyCount, Show::Unsigned),
    counted(293, "Group4Options", kLong, 0, kAnyCount, Show::Unsigned),
    enumerated(296, "ResolutionUnit", enumList(kResolutionUnit)),
    counted(297, "GrayResponseUnit", kShort, 2, 2, Show::Defined),
    one(300, "ColorResponseUnit", kShort, Show::Signed),
    counted(301, "TransferFunction", kShort, 0, kAnyCount, Show::TransferFunction),
    text(305, "Software/Firmware"),
    text(306, "Date/Time Taken", 20),
    text(315, "Artist"),
    text(316, "HostComputer"),
    one(317, "Predictor", kShort, Show::Signed),
    {318, "WhitePoint", kRational, 2, 2, Show::WhitePoint, 2},
    never(319),
    one(513, "JpegIFOffset", kLong, Show::Unsigned),
    one(514, "JpegIFByteCount", kLong, Show::Unsigned, " bytes"),
    counted(529, "YCbCrCoefficients", kRational, 3, 3, Show::Defined),
    counted(530, "YCbCrSubSampling", kShort, 2, 2, Show::YCbCrSubSampling),
    enumerated(531, "YCbCrPositioning", enumList(kYCbCrPositioning)),
    counted(532, "ReferenceBlackWhite", kRational, 6, 6, Show::Defined),
    text(33432, "Copyright"),
    rational(33434, "ExposureTime", kRational, 0, " s"),
    rational(33437, "FNumber", kRational, 3),
    never(34665),
    enumerated(34850, "ExposureProgram", enumList(kExposureProgram)),
    text(34852, "SpectralSensitivity"),
    never(34853),
    counted(34855, "ISOSpeedRatings", kShort, 0, kAnyCount, Show::Defined),
    counted(34856, "OECF", kUndefined, 0, kAnyCount, Show::Defined),
    counted(36864, "ExifVersion", kUndefined, 4, 4, Show::ExifVersion),
    text(36867, "Date/Time Original", 20),
    text(36868, "Date/Time Digitized", 20),
    counted(37121, "ComponentConfiguration", kUndefined, 4, 4, Show::ComponentConfiguration),
    rational(37122, "CompressedBitsPerPixel", kRational, 2),
    rational(37377, "ShutterSpeedValue", kSRational, 2),
    rational(37378, "ApertureValue", kRational, 2),
    rational(37379, "BrightnessValue", kSRational, 2),
    rational(37380, "ExposureBiasValue", kSRational, 2),
    rational(37381, "MaxApertureValue", kRational, 2),
    rational(37382, "SubjectDistance", kRational, 3, " m"),
    enumerated(37383, "MeteringMode", enumList(kMeteringMode)),
    enumerated(37384, "LightSource", enumList(kLightSource)),
    {37385, "Flash", kShort, 1, 1, Show::Flash, 0, "", enumList(kFlash)},
    rational(37386, "FocalLength", kRational, 3, " mm"),
    counted(37396, "SubjectArea", kShort, 2, 4, Show::SubjectArea),
    {37500, "MakerNote", kUndefined, 0, kAnyCount, Show::Text},
    counted(37510, "UserComment", kUndefined, 0, kAnyCount, Show::UserComment),
    text(37520, "SubsecTime"),
    text(37521, "SubsecTimeOriginal"),
    text(37522, "SubsecTimeDigitized"),
    counted(40960, "FlashPixVersion", kUndefined, 4, 4, Show::FlashPixVersion),
    enumerated(40961, "ColorSpace", enumList(kColorSpace)),
    one(40962, "ExifImageWidth", kShortLong, Show::Unsigned, " pixels"),
    one(40963, "ExifImageHeight", kShortLong, Show::Unsigned, " pixels"),
    text(40964, "Related Sound File", 13),
    never(40965),
    rational(41483, "FlashEnergy", kRational, 0, " BCPS"),
    counted(41484, "SpatialFrequencyResponse", kUndefined, 0, kAnyCount, Show::Defined),
    rational(41486, "FocalPlaneXResolution", kRational, 2),
    rational(41487, "FocalPlaneYResolution", kRational, 2),
    enumerated(41488, "FocalPlaneResolutionUnit", enumList(kFocalPlaneUnit)),
    counted(41492, "SubjectLocation", kShort, 2, 2, Show::SubjectLocation),
    rational(41493, "ExposureIndex", kRational, 2),
    enumerated(41495, "SensingMethod", enumList(kSensingMethod)),
    enumerated(41728, "FileSource", enumList(kFileSource), kUndefined),
    enumerated(41729, "SceneType", enumList(kSceneType), kUndefined),
    counted(41730, "CFAPattern", kUndefined, 1, 1, Show::Defined),
    enumerated(41985, "CustomRendered", enumList(kCustomRendered)),
    enumerated(41986, "ExposureMode", enumList(kExposureMode)),
    enumerated(41987, "WhiteBalance", enumList(kWhiteBalance)),
    rational(41988, "DigitalZoomRatio", kRational, 2),
    one(41989, "FocalLengthIn35mmFilm", kShort, Show::Signed),
    enumerated(41990, "SceneCaptureType", enumList(kSceneCaptureType)),
    enumerated(41991, "GainControl", enumList(kGainControl)),
    enumerated(41992, "Contrast", enumList(kNormalSoftHard)),
    enumerated(41993, "Saturation", enumList(kSaturation)),
    enumerated(41994, "Sharpness", enumList(kNormalSoftHard)),
    counted(41995, "DeviceSettingDesciption", kUndefined, 0, kAnyCount, Show::Defined),
    enumerated(41996, "SubjectDistanceRange", enumList(kSubjectDistanceRange)),
    text(42016, "ImageUniqueID", 33),
};

// Binary search for the first row whose tag is not below the one wanted. It depends on kRules
// being in ascending order: a row out of place can be missed, and its tag would then be shown as
// unknown. The pointer returned refers to the constant table and is null when there is no row.
const TagRule* findRule(uint16_t tag)
{
    std::size_t lo = 0;
    std::size_t hi = sizeof(kRules) / sizeof(kRules[0]);
    // Rows before lo have smaller tags, and rows from hi on have tags equal or greater. The range
    // shrinks on each pass because mid is below hi, and the loop ends with lo on the only
    // candidate.
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (kRules[mid].tag < tag)
            lo = mid + 1;
        else
            hi = mid;
    }
    // For a tag above the last row lo is one past the end, so the bound must be tested before the
    // row is read. For 260 the search stops at the row of 262, whose tag differs, and the answer
    // is null.
    return lo < sizeof(kRules) / sizeof(kRules[0]) && kRules[lo].tag == tag ? &kRules[lo] : nullptr;
}

// --- value texts ----------------------------------------------------------------

// The first element of a SHORT, LONG or UNDEFINED value as the enumerations
// and the unsigned numbers look it up.
uint32_t firstElement(const ExifTags& tags, const ExifEntry& e)
{
    // The entry's type decides, not the row, since some rows accept both SHORT and LONG. In
    // big-endian data a SHORT fills the first two bytes of the 4-byte value field, so 640 read as
    // a LONG would come out as 41943040.
    switch (e.type) {
    case ExifShort:
        return tags.shortAt(e, 0);
    case ExifLong:
        return tags.longAt(e);
    default:
        // Rows that lead here accept only SHORT, LONG or UNDEFINED, so this is the UNDEFINED case.
        return tags.byteAt(e, 0);
    }
}

// k counts whole rationals of 8 bytes each. The type must choose the reader: the bits of -1 over 3
// taken as unsigned would give 1431655765.00 instead of -0.33. Any type other than SRATIONAL is
// read as unsigned.
GString rationalText(const ExifTags& tags, const ExifEntry& e, uint32_t k, int decimals)
{
    if (e.type == ExifSRational) {
        int32_t n = 0;
        int32_t d = 0;
        tags.srationalAt(e, k, n, d);
        return formatSRational(n, d, decimals);
    }
    uint32_t n = 0;
    uint32_t d = 0;
    tags.rationalAt(e, k, n, d);
    return formatRational(n, d, decimals);
}

// The first line with an equal value wins. The flag separates the two callers in knownValue:
// Enumerated adds the number it could not find, Flash does not.
GString enumText(const TagRule& rule, uint32_t v, bool numberWhenUnknown)
{
    for (std::size_t i = 0; i < rule.texts.count; ++i)
        if (rule.texts.texts[i].value == v)
            return GString(rule.texts.texts[i].text);
    GString text("Unknown");
    // The number is printed as signed, so a LONG of 4294967295 reads "Unknown (-1)".
    if (numberWhenUnknown)
        text.format("Unknown (%d)", static_cast<int32_t>(v));
    return text;
}

// "ASCII\0\0\0" then the text, up to its first zero byte and never beyond the
// comment's count; another character code, or no room for the code, gives
// the empty text.
GString userComment(const ExifTags& tags, const ExifEntry& e)
{
    GString text;
    // The character code takes the first 8 bytes; a shorter value cannot hold it.
    if (e.count < 8)
        return text;
    static const char kAsciiCode[6] = {'A', 'S', 'C', 'I', 'I', 0};
    // Only six of the eight code bytes are compared; the last two are skipped, as the text starts
    // at byte 8.
    for (uint32_t k = 0; k < 6; ++k)
        if (tags.byteAt(e, k) != uint8_t(kAsciiCode[k]))
            return text;
    std::vector<char> bytes;
    // A count of 13 leaves bytes 8 to 12, five characters. byteAt gives 0 outside the block, which
    // ends the text just as a stored zero does.
    for (uint32_t k = 8; k < e.count; ++k) {
        const uint8_t c = tags.byteAt(e, k);
        if (c == 0)
            break;
        bytes.push_back(static_cast<char>(c));
    }
    text.assign(bytes.data(), static_cast<int>(bytes.size()));
    return text;
}

// Expects an entry that describeExifEntry has matched against the same row: the cases index
// elements without testing the count again, apart from those whose text depends on it.
GString knownValue(const ExifTags& tags, const ExifEntry& e, const TagRule& rule)
{
    GString text;
    switch (rule.show) {
    case Show::Text:
        // MakerNote comes through here as well as the ASCII tags. textOf gives "Unknown" for a
        // count below 5, and an empty text unless the first zero byte is the last byte counted.
        return tags.textOf(e);
    case Show::Signed:
        // The element is an unsigned SHORT widened to int, so 65535 is shown as 65535 and not as
        // -1.
        return GString(int(tags.shortAt(e, 0)));
    case Show::Unsigned:
        // Only the first element is shown, even where the row accepts several, as for
        // StripOffsets.
        return GString(unsigned(firstElement(tags, e))) + rule.suffix;
    case Show::Rational:
        // The suffix follows whatever text the fraction gives: an ExposureTime of 1 over 125 reads
        // "1/125 s", and 0 over 125 reads "0 s".
        return rationalText(tags, e, 0, rule.decimals) + rule.suffix;
    case Show::WhitePoint:
        return rationalText(tags, e, 0, 2) + " " + rationalText(tags, e, 1, 2);
    case Show::Defined:
        return GString("defined");
    case Show::TransferFunction:
        // The row accepts any count, so another count still makes a tag, only with an empty value.
        return GString(e.count == 768 ? "defined" : "");
    case Show::Enumerated:
        return enumText(rule, firstElement(tags, e), true);
    case Show::Flash:
        return enumText(rule, firstElement(tags, e), false);
    case Show::BitsPerSample:
        // Three SHORTs take 6 bytes, more than the value field holds, so shortAt follows the
        // offset to them. 8, 8 and 8 give "8:8:8".
        return text.format("%d:%d:%d", tags.shortAt(e, 0), tags.shortAt(e, 1), tags.shortAt(e, 2));
    case Show::YCbCrSubSampling: {
        const uint16_t h = tags.shortAt(e, 0);
        const uint16_t v = tags.shortAt(e, 1);
        // Both factors must match: 2 and 1 give 4:2:2, 2 and 2 give 4:2:0, and any other pair is
        // "Unknown".
        return GString(h == 2 && v == 1 ? "YCbCr4:2:2" : h == 2 && v == 2 ? "YCbCr4:2:0" : "Unknown");
    }
    case Show::ExifVersion: {
        // The four bytes as a text: up to a zero byte, if there is one.
        char bytes[5] = {};
        // Fills only four of the five bytes; the fifth stays zero and ends the text. The
        // characters 0, 2, 2, 0 give "0220".
        for (uint32_t k = 0; k < 4; ++k)
            bytes[k] = static_cast<char>(tags.byteAt(e, k));
        return GString(bytes);
    }
    case Show::ComponentConfiguration: {
        // Indexed by the component code. Code 0 adds nothing, so 1, 2, 3, 0 gives "YCbCr".
        static const char* const kComponents[] = {"", "Y", "Cb", "Cr", "R", "G", "B"};
        for (uint32_t k = 0; k < 4; ++k) {
            const uint8_t c = tags.byteAt(e, k);
            // Keeps the index inside the seven names; a code of 7 or more is left out and the rest
            // still appear.
            if (c < sizeof(kComponents) / sizeof(kComponents[0]))
                text += kComponents[c];
        }
        return text;
    }
    case Show::SubjectArea:
        // The closing parentheses without opening ones are the display's own.
        if (e.count == 2)
            return text.format("x:%d, y:%d)", tags.shortAt(e, 0), tags.shortAt(e, 1));
        // The row admits counts 2 to 4 only, so what remains after this test is the rectangle with
        // four elements.
        if (e.count == 3)
            return text.format("(circle) x:%d, y:%d, diameter:%d)", tags.shortAt(e, 0), tags.shortAt(e, 1),
                               tags.shortAt(e, 2));
        return text.format("(rectangle) x:%d, y:%d, width:%d, height:%d)", tags.shortAt(e, 0), tags.shortAt(e, 1),
                           tags.shortAt(e, 2), tags.shortAt(e, 3));
    case Show::UserComment:
        return userComment(tags, e);
    case Show::FlashPixVersion: {
        // The version is stored as four digit characters, not as a number, hence the comparison
        // with '0' and '1'.
        const bool v0100 = tags.byteAt(e, 0) == '0' && tags.byteAt(e, 1) == '1' && tags.byteAt(e, 2) == '0' &&
                           tags.byteAt(e, 3) == '0';
        return GString(v0100 ? "Flashpix Format Version 1.0" : "Unknown");
    }
    case Show::SubjectLocation:
        return text.format("x:%d, y:%d", tags.shortAt(e, 0), tags.shortAt(e, 1));
    // describeExifEntry refuses these rows before calling, so the case only completes the switch.
    case Show::Never:
        break;
    }
    return text;
}

// For tags without a row, where no type or count has been checked against a table. Only the first
// element is shown, with 3 decimals for rationals, so 1 over 3 reads "0.333". A type without a
// case gives an empty text, and the entry is still listed.
GString unknownValue(const ExifTags& tags, const ExifEntry& e)
{
    switch (e.type) {
    case ExifByte:
    case ExifUndefined:
        return GString(int(tags.byteAt(e, 0)));
    case ExifAscii:
        return tags.textOf(e);
    case ExifShort:
        return GString(int(tags.shortAt(e, 0)));
    case ExifLong:
        return GString(unsigned(tags.longAt(e)));
    case ExifRational:
    case ExifSRational:
        return rationalText(tags, e, 0, 3);
    case ExifSLong:
        return GString(int(tags.slongAt(e)));
    default:
        return GString();
    }
}

}  // namespace

// A false answer makes ExifTags::readEntry store nothing for the entry. The name and value are
// assigned only on the paths that return true, so a refused entry leaves the caller's strings as
// they were.
bool describeExifEntry(const ExifTags& tags, const ExifEntry& entry, GString& name, GString& value)
{
    const TagRule* rule = findRule(entry.tag);
    // No type or count can refuse a tag without a row: 260, for example, becomes "Unknown Exif
    // tag(260)".
    if (!rule) {
        name.format("Unknown Exif tag(%d)", entry.tag);
        value = unknownValue(tags, entry);
        return true;
    }
    // The order matters: the type must be known to be below 16 before bit() shifts by it. The mask
    // and count tests then establish what knownValue relies on, so a BitsPerSample entry with one
    // element instead of three ends here.
    if (rule->show == Show::Never || entry.type >= 16 || !(rule->types & bit(entry.type)) ||
        entry.count < rule->minCount || entry.count > rule->maxCount)
        return false;
    name = rule->name;
    value = knownValue(tags, entry, *rule);
    return true;
}

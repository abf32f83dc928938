#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace otdr {

/// A colour as red, green, blue.
struct Rgb
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb Black{0, 0, 0};
inline constexpr Rgb White{255, 255, 255};

enum class PenStyle
{
    Solid,
    Dash,
    Dot,
};

/// A pen: style, width in device pixels (1 or 2; 0 is the thinnest line the device draws) and colour.
struct Pen
{
    PenStyle style = PenStyle::Solid;
    int width = 1;
    Rgb color = Black;

    friend bool operator==(const Pen&, const Pen&) = default;
};

/// A brush: solid colour, or hollow (shapes are outlined only).
struct Brush
{
    bool hollow = false;
    Rgb color = White;

    static Brush Solid(Rgb c) { return {false, c}; }

    static Brush Hollow() { return {true, White}; }

    friend bool operator==(const Brush&, const Brush&) = default;
};

/// A font by face name, height in device pixels and weight (100..900, 400 normal, 700 bold).
/// A negative height asks for that character height, a positive one for that cell height.
struct Font
{
    std::string face = "Arial";
    int height = 16;
    int weight = 400;

    friend bool operator==(const Font&, const Font&) = default;
};

struct Point
{
    int x = 0;
    int y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

/// A rectangle (left, top, right, bottom); right and bottom lie just outside it.
struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }

    int Height() const { return bottom - top; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

/// Alignment of text in a box. Every text drawn in a box is a single line.
namespace TextAlign {
enum : unsigned
{
    Left = 0x0,
    HCenter = 0x1,
    Right = 0x2,
    Top = 0x0,
    VCenter = 0x4,
    Bottom = 0x8,
};

inline constexpr unsigned HorizontalMask = 0x3;
inline constexpr unsigned VerticalMask = 0xC;

// The flag sets the plot and the report pages use.
inline constexpr unsigned Centred = HCenter | VCenter;
inline constexpr unsigned LeftCentred = Left | VCenter;
inline constexpr unsigned RightCentred = Right | VCenter;
inline constexpr unsigned PlainLeft = Left | Top;
inline constexpr unsigned PlainRight = Right | Top;
inline constexpr unsigned CentredBottom = HCenter | Bottom;
inline constexpr unsigned CentredTop = HCenter | Top;
}  // namespace TextAlign

/// Where the plot and the report pages draw: a screen image, a printer page, a PDF or PNG
/// file, or a recording for tests. Coordinates are device pixels from the top-left corner;
/// everything drawn is clipped to the surface. Texts are UTF-8.
class Surface
{
public:
    virtual ~Surface() = default;

    /// Size of the surface in device pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    /// Pixels per inch across and down.
    virtual int DpiX() const = 0;
    virtual int DpiY() const = 0;

    /// The pen for lines and outlines.
    virtual void SetPen(const Pen& pen) = 0;
    /// The brush that fills rectangles and triangles.
    virtual void SetBrush(const Brush& brush) = 0;
    /// The font of all following texts.
    virtual void SetFont(const Font& font) = 0;
    /// The colour of all following texts.
    virtual void SetTextColor(Rgb color) = 0;
    /// Whether text leaves the background behind it untouched (the only mode in use is true).
    virtual void SetTransparentText(bool transparent) = 0;

    /// A line from a to b in the current pen; b itself is not drawn.
    virtual void DrawLine(Point a, Point b) = 0;
    /// Connected lines through the points in the current pen.
    virtual void DrawPolyline(std::span<const Point> points) = 0;
    /// A rectangle outlined with the pen and filled with the brush.
    virtual void DrawRectangle(const Rect& rect) = 0;
    /// A rectangle filled with a colour, without outline.
    virtual void FillRect(const Rect& rect, Rgb color) = 0;
    /// A triangle outlined with the pen and filled with the brush.
    virtual void DrawTriangle(Point a, Point b, Point c) = 0;
    /// Text whose top-left corner is at p.
    virtual void DrawTextAt(Point p, std::string_view text) = 0;
    /// Text at p, cut off at the edges of clip.
    virtual void DrawTextClipped(Point p, const Rect& clip, std::string_view text) = 0;
    /// One line of text aligned in a box by TextAlign flags.
    virtual void DrawTextInBox(const Rect& box, std::string_view text, unsigned align) = 0;
};

}  // namespace otdr

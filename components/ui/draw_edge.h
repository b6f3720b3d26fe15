#pragma once
// Three-dimensional edges of the classic look around a rectangle, for the flat combo boxes and the
// grid editors' buttons: the outer and inner borders raised or sunken, flat, with a filled middle,
// and the rectangle shrunk by what was drawn when asked.

#include <QPainter>

#include "../graphics_types.h"

namespace components {

inline constexpr unsigned BDR_RAISEDOUTER = 0x1;
inline constexpr unsigned BDR_SUNKENOUTER = 0x2;
inline constexpr unsigned BDR_RAISEDINNER = 0x4;
inline constexpr unsigned BDR_SUNKENINNER = 0x8;
inline constexpr unsigned EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr unsigned EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;

inline constexpr unsigned BF_LEFT = 0x1;
inline constexpr unsigned BF_TOP = 0x2;
inline constexpr unsigned BF_RIGHT = 0x4;
inline constexpr unsigned BF_BOTTOM = 0x8;
inline constexpr unsigned BF_RECT = 0xF;
inline constexpr unsigned BF_MIDDLE = 0x800;
inline constexpr unsigned BF_ADJUST = 0x2000;
inline constexpr unsigned BF_FLAT = 0x4000;

// Draws the edge inside r (each border one pixel); with BF_ADJUST r becomes the area inside it.
void DrawEdge(QPainter& painter, TRect& r, unsigned edge, unsigned flags);
// A one-pixel frame just inside r in the colour.
void FrameRect(QPainter& painter, const TRect& r, TColor color);

}  // namespace components

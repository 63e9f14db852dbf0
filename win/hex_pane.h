#pragma once

#include <cstdint>
#include <memory>

#include "win/windows_api.h"

class DamageList;
class ViewedFile;

// Posted by the hex pane to its parent when a byte is clicked: lparam is
// its offset.
inline constexpr UINT kHexByteClicked = WM_APP + 20;

// A file's bytes as hex, 16 a row under their offset, with their characters
// beside (hex_rows' layout), read again from the file for the rows in sight
// only; each character at its column of the fixed-pitch font, so that the
// shading and a click meet the bytes drawn. The stretches outside the
// records are shaded and one span of bytes is highlighted.
class HexPane {
 public:
  HexPane(HWND parent, int id, std::shared_ptr<const ViewedFile> file, std::int64_t size,
          const DamageList& damage);
  ~HexPane();
  HexPane(const HexPane&) = delete;
  HexPane& operator=(const HexPane&) = delete;

  HWND Handle() const { return window_; }
  // The width that shows a whole row beside the scroll bar.
  int FullWidth() const;

  // Highlights bytes `offset` to `offset + length - 1` (none for -1) and
  // brings the first into sight.
  void Highlight(std::int64_t offset, std::int64_t length);
  // Brings the row of byte `offset` into sight.
  void ShowByte(std::int64_t offset);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void Paint(HDC dc, const RECT& area);
  std::int64_t Rows() const;
  std::int64_t PageRows() const;
  std::int64_t LastTop() const;
  void ScrollTo(std::int64_t top);
  void SyncScrollBar();
  std::int64_t ByteAt(int x, int y) const;
  int ColumnX(int column) const { return kMargin + column * advance_; }

  static constexpr int kMargin = 2;

  HWND window_ = nullptr;
  std::shared_ptr<const ViewedFile> file_;
  std::int64_t size_;
  const DamageList& damage_;
  std::int64_t top_ = 0;
  std::int64_t highlight_offset_ = -1;
  std::int64_t highlight_length_ = 0;
  int advance_ = 8;
  int row_height_ = 14;
  int wheel_ = 0;  // wheel turns not yet a row
};

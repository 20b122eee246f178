#pragma once
// "Limnara.ini": 43 lines in a fixed order, bracketed check lines among the values. Reading
// takes every line at its place: a value that is not sound keeps its default, and so do the
// values of a section whose check line differs; the other lines are read all the same.
// Writing puts all 43 lines through a temporary file and a rename.
#include <QFont>
#include <QString>
#include <QStringList>

#include "gfx/colour.h"

namespace limnara {

struct SettingsValues {
  int SkinNumber = 3;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  QString Language = QStringLiteral("void");
  QString OpenDir, BrushDir;
  // The frames window.
  int FrameStyle = 1;
  int UpDown2 = 1, UpDown3 = 1, UpDown4 = 1;
  int TrackBar1 = 0, TrackBar2 = 0, TrackBar3 = 0;
  TColor Shape1Color = clBlack;
  TColor Shape2Color = clWhite;
  int Edit1 = 150, Edit2 = 75;
  bool AddFrame = false;  // written, never read back
  // The add-text window.
  QString TextLine;
  int PositionPreset = -1;
  int UserX = -1, UserY = -1;
  QString FontName = QStringLiteral("Tahoma");
  int FontSize = -1;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  int FontColor = -1;
  // The drawing-parameters window and its sample popup.
  int TextureNumber = -1;
  int TextureStrength = -1;
  bool CheckForUpdates = true;
  bool ShowPreview = true;
  bool SaveParametersInFilename = false;
};

constexpr int kSettingsLines = 43;

// The 43 lines of the file, without line ends.
QStringList SettingsLines(const SettingsValues& values);
// Reads lines into values (which hold the defaults on entry) and returns the number of the
// last line read in a section whose check line matched: 43 for a complete file, whatever was
// unsound before its end; 0 when nothing in it was ours.
int ReadSettingsLines(const QStringList& lines, SettingsValues& values);

// The file's text split into lines; CR LF and LF both end a line.
QStringList SplitSettingsText(const QByteArray& text);
// Where the file lives: the user's configuration folder for Limnara.
QString SettingsFilePath();
// Writes the lines with CR LF ends; false when the file could not be written (the old one
// then stays as it was).
bool WriteSettingsFile(const QString& path, const QStringList& lines);

// A decimal integer that fits 32 bits, with an optional sign.
bool ParseDecimal(const QString& text, int& value);

}  // namespace limnara

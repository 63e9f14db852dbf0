#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>

#include "app/record_tables.h"
#include "inspection/inspection.h"

class DamageStrip;
class HexPane;
class QLabel;
class RecordMap;
class RowTable;
class ViewedFile;
class WindPlot;

// A window on a converted file: its bytes as hex beside its records as a
// table, the stretches outside the records, and the wind against the
// record number. Choosing a record highlights its bytes; clicking a byte
// chooses the record that holds it, or tells which stretch it lies in.
// Everything is read again from the file as it is shown; once the file has
// changed since its conversion, the window says so on one line and shows
// nothing else. What a choice chooses and says is the Inspection's; the
// window shows it.
class ExplorerWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ExplorerWindow(std::shared_ptr<const RecordMap> map, QWidget* parent = nullptr);
  ~ExplorerWindow() override;

  // Makes `record` current in the table, the hex and the plot.
  void SelectRecord(std::int64_t record);
  // Shows byte `offset`: the record that holds it, or its stretch.
  void SelectByte(std::int64_t offset);
  // Makes stretch `index` current and highlights its bytes.
  void SelectStretch(std::int64_t index);
  // "Go to offset…" and "Go to record…": ask, then go there.
  void GoToOffsetClick();
  void GoToRecordClick();
  // Steps to the stretch after, or before, the current place.
  void NextStretchClick();
  void PreviousStretchClick();

  // What the status line says.
  QString StatusText() const;
  RowTable& Records() const { return *records_; }
  RowTable& Stretches() const { return *stretches_; }
  HexPane& Hex() const { return *hex_; }
  WindPlot& Plot() const { return *plot_; }

 private:
  // Shows what a choice of the inspection changed: once the file has
  // changed, all but the status line hide.
  void Show(Inspection::Shown shown);

  std::shared_ptr<const RecordMap> map_;
  Inspection inspection_;
  std::shared_ptr<const ViewedFile> file_;
  RecordTableSource record_source_;
  DamageTableSource damage_source_;
  HexPane* hex_;
  DamageStrip* strip_;
  RowTable* records_;
  RowTable* stretches_;
  WindPlot* plot_;
  QLabel* status_;
  QWidget* bar_;    // the buttons and the summary
  QWidget* panes_;  // the hex, the tables and the plot
};

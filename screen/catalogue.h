// The panels and key bars of every screen.
#pragma once

#include "screen/key_bar.h"
#include "screen/panel.h"

// Message box and frame dump window (cells).
extern const Panel kMessageBoxPanel;
extern const Panel kFrameDumpPanel;
// Main menu: the packet driver information (cells).
extern const Panel kDriverInfoPanel;
extern const Panel kDriverParametersPanel;
// Monitor mode: two graphs (pixels) and four cell panels.
extern const Panel kMonitorFramesGraphPanel;
extern const Panel kMonitorUtilisationGraphPanel;
extern const Panel kMonitorModePanel;
extern const Panel kMonitorFramesPanel;
extern const Panel kMonitorUtilisationPanel;
extern const Panel kMonitorErrorsPanel;
// Analysis mode: the graph (pixels) and six cell panels.
extern const Panel kAnalysisUtilisationGraphPanel;
extern const Panel kAnalysisModePanel;
extern const Panel kAnalysisFramesPanel;
extern const Panel kAnalysisUtilisationPanel;
extern const Panel kAnalysisNodesPanel;
extern const Panel kProtocolSharePanel;
extern const Panel kSizeClassPanel;
// Lists and the filter settings (cells).
extern const Panel kCaptureListPanel;
extern const Panel kNodeListPanel;
extern const Panel kFilterHeaderPanel;
extern const Panel kProtocolFilterPanel;
extern const Panel kNodeFilterPanel;

extern const KeyBar kMainMenuKeys;
extern const KeyBar kMonitorIdleKeys;
extern const KeyBar kMonitorMeasureKeys;
extern const KeyBar kAnalysisIdleKeys;
extern const KeyBar kAnalysisMeasureKeys;
extern const KeyBar kCaptureListKeys;
extern const KeyBar kNodeListKeys;
extern const KeyBar kNodeListByFramesKeys;
extern const KeyBar kFilterSettingsKeys;

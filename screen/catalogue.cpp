// The panel records and key bars, one per screen element.
#include "screen/catalogue.h"

// Title, title colour, interior: columns and rows, or pixels for the graphs.
const Panel kMessageBoxPanel = {"  何かキーを押してください", 8, 20, 10, 60, 12};
const Panel kFrameDumpPanel = {"内部ダンプ", 8, 16, 10, 64, 15};
const Panel kDriverInfoPanel = {"パケット・ドライバ情報", 6, 8, 5, 72, 10};
const Panel kDriverParametersPanel = {"パケット・ドライバ情報　その２", 6, 8, 14, 72, 19};

const Panel kMonitorFramesGraphPanel = {"フレーム数 [pkt/s]", 6, 30, 70, 230, 431};
const Panel kMonitorUtilisationGraphPanel = {"使用率 [%]", 6, 245, 70, 445, 431};
const Panel kMonitorModePanel = {"モニタモード", 2, 62, 4, 78, 6};
const Panel kMonitorFramesPanel = {"フレーム数 [Pkt]", 6, 62, 10, 78, 12};
const Panel kMonitorUtilisationPanel = {"使用率     [%]", 6, 62, 15, 78, 17};
const Panel kMonitorErrorsPanel = {"エラー数   [Pkt]", 6, 62, 20, 78, 22};

const Panel kAnalysisUtilisationGraphPanel = {"使用率 [%]", 6, 30, 70, 230, 431};
const Panel kAnalysisModePanel = {"解析モード", 2, 62, 4, 78, 7};
const Panel kAnalysisFramesPanel = {"フレーム数 [Pkt]", 6, 62, 10, 78, 12};
const Panel kAnalysisUtilisationPanel = {"使用率     [%]", 6, 62, 15, 78, 17};
const Panel kAnalysisNodesPanel = {"稼動ノード数", 6, 62, 21, 78, 21};
const Panel kProtocolSharePanel = {"プロトコル割合", 6, 35, 5, 57, 12};
const Panel kSizeClassPanel = {"サイズ分類", 6, 35, 15, 57, 21};

const Panel kCaptureListPanel = {"", 2, 2, 3, 79, 23};
const Panel kNodeListPanel = {"", 2, 5, 3, 53, 23};
const Panel kFilterHeaderPanel = {"", 2, 6, 3, 72, 4};
const Panel kProtocolFilterPanel = {"ﾌﾟﾛﾄｺﾙ･ﾌｨﾙﾀ設定", 2, 6, 8, 22, 15};
const Panel kNodeFilterPanel = {"ﾉｰﾄﾞ･ﾌｨﾙﾀ設定", 2, 30, 8, 50, 23};

const KeyBar kMainMenuKeys = {{" ﾓﾆﾀﾓｰﾄﾞ", "解析ﾓｰﾄﾞ", "", "", "", "", "", " 終 了"}};
const KeyBar kMonitorIdleKeys = {{"測定開始", "", "", "", "セーブ", "", "", " 戻 る"}};
const KeyBar kMonitorMeasureKeys = {{"ストップ", "", "", "", "ｸﾞﾗﾌ拡大", "ｸﾞﾗﾌ縮小", "", ""}};
const KeyBar kAnalysisIdleKeys = {
    {"測定開始", "", "ﾃﾞｰﾀ一覧", "ﾉｰﾄﾞ一覧", "セーブ", "ﾌｨﾙﾀ設定", "", " 戻 る"}};
const KeyBar kAnalysisMeasureKeys = {
    {"ストップ", "", " ｷｬﾌﾟﾁｬ", "L ｷｬﾌﾟﾁｬ", "ｸﾞﾗﾌ拡大", "ｸﾞﾗﾌ縮小", "", ""}};
const KeyBar kCaptureListKeys = {{"MAC表示", " IP表示", "名前表示", "", "", "", "", " 戻 る"}};
const KeyBar kNodeListKeys = {
    {"MAC表示", " IP表示", "名前表示", "送信数順", " セーブ", "", "", " 戻 る"}};
// The node list while its rows show the most frames sent first: F4 goes back
// to the order first seen.
const KeyBar kNodeListByFramesKeys = {
    {"MAC表示", " IP表示", "名前表示", " 検出順", " セーブ", "", "", " 戻 る"}};
const KeyBar kFilterSettingsKeys = {{" ﾌﾟﾛﾄｺﾙ", " ﾉ ｰ ﾄﾞ", "", "", "", "", "", " 戻 る"}};

// Opening the packet driver at start-up.
#include "shell/driver_setup.h"

#include "accounting/frame_accounting.h"
#include "pktdrv/packet_driver.h"
#include "platform/video/console.h"
#include "screen/texts.h"

// Runs the whole start-up sequence against the packet driver even when the parameter read fails:
// that is only reported, and the receiver is still registered.
void OpenPacketDriver() {
  ResetAccounting();
  driver_info();
  if (get_parameters() != 0) {
    ConsolePrintf(Tr("ドライバパラメータの取得に失敗しました : %d\n"),
                  int(GetDriverInfo()->last_error));
  }
  access_type(NullReceiver);
  set_rcv_mode(0);
  get_address();
  get_statistics(GetStatisticsBaseline());
}

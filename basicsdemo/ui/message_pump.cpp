#include "ui/message_pump.h"

#include <QCoreApplication>

namespace basics {

void PumpWindowMessages() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace basics

#include "plugin/midi/MusicEventReceiver.h"

#include "plugin/midi/ControllerMapping.h"

void AbstractChannelEventReceiver::receiveControllerMessage(int controller, int,
                                                            float normalizedValue) {
    if (!controllerMapping || controller < 0 || controller >= ControllerMapping::cNumControllers)
        return;
    // Learning ends after one controller. The exchange keeps an index that the main thread
    // armed meanwhile for the next controller.
    int armed = learnIndex.load();
    if (armed >= 0 && learnIndex.compare_exchange_strong(armed, -1))
        controllerMapping->setConnection(controller, armed);
    int parameter = controllerMapping->getParameterIndex(controller);
    if (parameter >= 0)
        receiveParameterMessage(parameter, normalizedValue);
}

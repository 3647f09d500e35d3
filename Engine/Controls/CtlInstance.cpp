#include "Engine/Controls/CtlInstance.h"

CCtlInstance* CtlInstanceGet(const FrameMsgHdr& hdr) {
    CTL_CHECK(hdr.param, "hdr.param");
    CTL_CHECK(*hdr.param, "*hdr.param");
    return (CCtlInstance*)*hdr.param;
}

void ICtlInstanceLayout(CCtlInstance* object, const FrameLayoutMsg& msg) {
    if (object->m_layout.m_nodes.Count())
        object->m_layout.Arrange({0, 0, msg.clientWidth, msg.clientHeight});
}

void ICtlInstanceMeasure(CCtlInstance* object, const FrameMeasureMsg& msg) {
    if (object->m_layout.m_nodes.Count())
        object->m_layout.Measure(msg.size, {msg.width, msg.height});
}

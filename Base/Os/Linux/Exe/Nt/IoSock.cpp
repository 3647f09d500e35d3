#include "Base/Os/Linux/Exe/Nt/IoSock.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

void IoSockConnect(uint32_t* cancelId, const NetAddr* target, IoSockNotifyProc notify, const NetAddr* local,
                   uintptr_t userValue, const void* data, unsigned bytes, unsigned timeoutMs, unsigned localPort,
                   unsigned sendBufferSize, unsigned receiveBufferSize) {
    IoInit();
    IoGetApi()->IoSockConnect(cancelId, target, notify, local, userValue, data, bytes, timeoutMs, localPort,
                              sendBufferSize, receiveBufferSize);
}

void IoSockConnectCancel(IoSockNotifyProc notify, uint32_t cancelId) {
    IoGetApi()->IoSockConnectCancel(notify, cancelId);
}

int IoSockWrite(NtSocket* sock, const void* data, unsigned bytes) {
    ASSERT(sock);
    ASSERT(data);
    ASSERT(bytes);
    return IoGetApi()->IoSockWrite(sock, data, bytes);
}

int IoSockWriteNotify(NtSocket* sock, const void* buffer, unsigned bytes, uintptr_t param) {
    return IoGetApi()->IoSockWriteNotify(sock, buffer, bytes, param);
}

void IoSockDisconnect(NtSocket* sock, unsigned reason) {
    IoGetApi()->IoSockDisconnect(sock, reason);
}

void IoSockDelete(NtSocket* sock) {
    IoGetApi()->IoSockDelete(sock);
}

void IoSockSetNotifyProc(NtSocket* sock, IoSockNotifyProc notify) {
    IoGetApi()->IoSockSetNotifyProc(sock, notify);
}

void IoSockSetWriteBufferSize(NtSocket* sock, unsigned bytes) {
    IoGetApi()->IoSockSetWriteBufferSize(sock, bytes);
}

void IoSockSetNagle(NtSocket* sock, bool enable) {
    IoGetApi()->IoSockSetNagle(sock, enable);
}

NtListenSocket* IoListen(unsigned port, IoSockNotifyProc notify, unsigned sendBufferSize, unsigned receiveBufferSize,
                         const NetAddr* local) {
    IoInit();
    return IoGetApi()->IoListen(port, notify, sendBufferSize, receiveBufferSize, local);
}

void IoListenClose(NtListenSocket* listen) {
    IoGetApi()->IoListenClose(listen);
}

void IoListenSetBufferSizes(NtListenSocket* listen, unsigned sendBufferSize, unsigned receiveBufferSize) {
    IoGetApi()->IoListenSetBufferSizes(listen, sendBufferSize, receiveBufferSize);
}

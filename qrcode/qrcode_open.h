#pragma once
// The windows of the QR code, for the contract list and the main window.
class MemTable;
class QWidget;

// "个人二维码" for the contract `pactId`, stepping through a copy of
// `contracts` (the list's whole table). The caller tests its right first.
void OpenPactQrCode(QWidget *owner, int pactId, const MemTable &contracts);

// "打印二维码内容配置" of the contract list's layout.
void OpenQrContentConfig(QWidget *owner);

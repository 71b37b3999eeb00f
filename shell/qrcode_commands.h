#pragma once
// The ribbon command of the QR content set-up ("打印二维码内容配置").
void InstallQrCodeCommands();

#pragma once
// The contract register's shipment tab opens the shipment editor through
// the register's table of detail editors; this puts it there.
void InstallSaleEditor();

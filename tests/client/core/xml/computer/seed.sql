insert into PCOMPUTER (ID, NAME, HOST, MB, CPU, RAM, VGA, VGA2, SSD, HDD, LAN, WIFI, OS, COMMENT) values
  (10, 'Desk', 'desk.lan', 'B650', 'Ryzen 7', '32 GB', 'RX 7800', NULL, '2 TB', NULL, '2.5G', 'AX200', 'Debian 12', NULL),
  (11, 'Router', '192.168.1.1', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'admin only');
insert into COMPUTERIP (ID, RID, NAME, IP, MAC, COMMENT) values
  (1, 10, 'wired', '192.168.1.20', 'AA:BB:CC:DD:EE:FF', NULL),
  (2, 11, 'lan', '192.168.1.1', NULL, NULL),
  (3, 10, 'wifi', '192.168.1.21', NULL, 'dhcp');
insert into COMPUTERPASSWORD (ID, RID, NAME, URL, USER, PASS, COMMENT) values
  (1, 11, 'web admin', 'https://192.168.1.1', 'admin', 'r0uter!', NULL),
  (2, 10, 'login', NULL, 'ivan', 'desk<pw>', 'sudo too');

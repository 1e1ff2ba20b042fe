insert into WEB (ID, NAME, URL, EMAIL, USER, PASS, COMMENT) values
  (1, 'Bell', 'http://x', 'a@b', 'u', 'p' || char(0) || 'w', 'ring' || char(7) || ' twice' || char(7, 7)),
  (2, 'Plain', 'http://y', 'c@d', 'v', 'q', 'first line
second line'),
  (3, 'Escape' || char(27), NULL, NULL, '', 'p', NULL),
  (4, 'Wide', NULL, NULL, NULL, NULL, 'Заплата' || char(65535));

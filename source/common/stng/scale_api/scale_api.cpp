// placeholder until the handle interface lands

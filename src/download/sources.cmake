# Sources of this module in sorvane_core.

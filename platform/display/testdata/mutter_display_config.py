'''Mutter's display configuration on the session bus, with only its power save mode.'''

import dbus

BUS_NAME = 'org.gnome.Mutter.DisplayConfig'
MAIN_OBJ = '/org/gnome/Mutter/DisplayConfig'
MAIN_IFACE = 'org.gnome.Mutter.DisplayConfig'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {'PowerSaveMode': dbus.Int32(parameters.get('PowerSaveMode', 0))})

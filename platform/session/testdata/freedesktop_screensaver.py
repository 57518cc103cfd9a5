'''Screen saver on the session bus under its freedesktop name, for the fallback path.'''

BUS_NAME = 'org.freedesktop.ScreenSaver'
MAIN_OBJ = '/org/freedesktop/ScreenSaver'
MAIN_IFACE = 'org.freedesktop.ScreenSaver'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.is_active = bool(parameters.get('active', False))
    mock.AddMethods(MAIN_IFACE, [
        ('GetActive', '', 'b', 'ret = self.is_active'),
        ('SetActive', 'b', 'b', 'self.is_active = args[0]; ret = True'),
        ('Lock', '', '', 'self.is_active = True'),
    ])

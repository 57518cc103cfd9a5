'''Screen saver on the session bus under its freedesktop name, for the fallback path.'''

BUS_NAME = 'org.freedesktop.ScreenSaver'
MAIN_OBJ = '/org/freedesktop/ScreenSaver'
MAIN_IFACE = 'org.freedesktop.ScreenSaver'
SYSTEM_BUS = False

SET_ACTIVE = 'self.is_active = {0}; self.EmitSignal("", "ActiveChanged", "b", [self.is_active])'


def load(mock, parameters):
    mock.is_active = bool(parameters.get('active', False))
    mock.AddMethods(MAIN_IFACE, [
        ('GetActive', '', 'b', 'ret = self.is_active'),
        ('SetActive', 'b', 'b', SET_ACTIVE.format('bool(args[0])') + '; ret = True'),
        ('Lock', '', '', SET_ACTIVE.format('True')),
    ])

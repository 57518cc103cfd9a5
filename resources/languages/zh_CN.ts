<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ExScreenRemoveRemindWgt</name>
    <message>
        <source>External monitor is removed</source>
        <translation>外接显示器已移除</translation>
    </message>
    <message>
        <source> reopened.</source>
        <translation>已重新开启。</translation>
    </message>
</context>
<context>
    <name>PowerPluginRemindWgt</name>
    <message>
        <source>External power is connected</source>
        <translation>已连接外接电源</translation>
    </message>
    <message>
        <source> reopened.</source>
        <translation>已重新开启。</translation>
    </message>
</context>
<context>
    <name>PowerRemindWgt</name>
    <message>
        <source>No external power supply is connected. In order to save power</source>
        <translation>未连接外接电源。为节省电量</translation>
    </message>
    <message>
        <source> will be temporarily disabled.</source>
        <translation>将暂时关闭。</translation>
    </message>
</context>
<context>
    <name>Text</name>
    <message>
        <source>%1hr</source>
        <translation>%1小时</translation>
    </message>
    <message>
        <source>%1min</source>
        <translation>%1分钟</translation>
    </message>
    <message>
        <source>%1sec</source>
        <translation>%1秒</translation>
    </message>
    <message>
        <source>/day</source>
        <translation>/天</translation>
    </message>
    <message>
        <source>Smart care </source>
        <translation>智能呵护</translation>
    </message>
    <message>
        <source>disabled</source>
        <translation>已关闭</translation>
    </message>
    <message>
        <source>No data</source>
        <translation>暂无数据</translation>
    </message>
    <message>
        <source>You perform </source>
        <translation>您今天表现</translation>
    </message>
    <message>
        <source>Yesterday you performed </source>
        <translation>您昨天表现</translation>
    </message>
    <message>
        <source>Over the past 7 days you performed </source>
        <translation>过去7天您表现</translation>
    </message>
    <message>
        <source>Over the past 30 days you performed </source>
        <translation>过去30天您表现</translation>
    </message>
    <message>
        <source>Not enough data yet today</source>
        <translation>今天的数据还不够</translation>
    </message>
    <message>
        <source>Not enough data for yesterday</source>
        <translation>昨天的数据还不够</translation>
    </message>
    <message>
        <source>Not enough data for the past 7 days yet</source>
        <translation>过去7天的数据还不够</translation>
    </message>
    <message>
        <source>Not enough data for the past 30 days yet</source>
        <translation>过去30天的数据还不够</translation>
    </message>
    <message>
        <source>well.</source>
        <translation>很好。</translation>
    </message>
    <message>
        <source> Keep it up.</source>
        <translation>请继续保持。</translation>
    </message>
    <message>
        <source>Keep </source>
        <translation>保持</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>距离</translation>
    </message>
    <message>
        <source> for healthy eyes</source>
        <translation>，呵护眼睛健康</translation>
    </message>
    <message>
        <source>Proper posture keeps you </source>
        <translation>端正坐姿让您更</translation>
    </message>
    <message>
        <source>positive</source>
        <translation>有活力</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>合上</translation>
    </message>
    <message>
        <source> your PC and look outside</source>
        <translation>电脑，望望远方</translation>
    </message>
    <message>
        <source>Take breaks</source>
        <translation>适当休息</translation>
    </message>
    <message>
        <source> from work and study</source>
        <translation>，劳逸结合</translation>
    </message>
    <message>
        <source>Take care of youreself</source>
        <translation>照顾好自己</translation>
    </message>
    <message>
        <source> during work and study</source>
        <translation>，健康工作学习</translation>
    </message>
    <message>
        <source>Tavrin Lumo is </source>
        <translation>Tavrin Lumo 正在</translation>
    </message>
    <message>
        <source>taking care</source>
        <translation>守护</translation>
    </message>
    <message>
        <source> of your health.</source>
        <translation>您的健康。</translation>
    </message>
    <message>
        <source>Too close in %1% of the time. Please be careful and protect your eyes.</source>
        <translation>有%1%的时间距离过近，请注意保护眼睛。</translation>
    </message>
    <message>
        <source>Good PC distance! Occasionally too close. Please stay alert.</source>
        <translation>用机距离良好！偶尔过近，请注意。</translation>
    </message>
    <message>
        <source>Excellent PC distance! Keep it up.</source>
        <translation>用机距离非常好！请继续保持。</translation>
    </message>
    <message>
        <source>Posture to be improved, %1% of the time with tilted body or head. Avoid prolonged same posture. Stand up and relax.</source>
        <translation>坐姿有待改善，有%1%的时间歪身或歪头。避免长时间保持同一姿势，起身放松一下吧。</translation>
    </message>
    <message>
        <source>Good posture with occasional tilted body or head. Avoid prolonged same posture. Stand up and relax.</source>
        <translation>坐姿良好，偶尔有歪身或歪头。避免长时间保持同一姿势，起身放松一下吧。</translation>
    </message>
    <message>
        <source>Perfect posture! Keep it up.</source>
        <translation>坐姿非常标准！请继续保持。</translation>
    </message>
</context>
<context>
    <name>shell::CameraInUseNotice</name>
    <message>
        <source>Another program is using the camera. Distance, posture and attention reminders pause until it is free again; work time is still counted.</source>
        <translation>另一个程序正在使用摄像头。距离、坐姿和注意力提醒将暂停，直到摄像头空闲；工作时间仍会继续统计。</translation>
    </message>
</context>
<context>
    <name>shell::LicenseSettingsWgt</name>
    <message>
        <source>Share anonymous usage statistics
to help improve Tavrin Lumo</source>
        <translation>允许匿名收集使用统计数据，
帮助我们提升应用质量。</translation>
    </message>
    <message>
        <source>Software license</source>
        <translation>软件许可协议</translation>
    </message>
    <message>
        <source>Other software licenses</source>
        <translation>其他软件协议</translation>
    </message>
    <message>
        <source>Privacy policy</source>
        <translation>隐私保护政策</translation>
    </message>
</context>
<context>
    <name>shell::NewGuideWgt</name>
    <message>
        <source>New user guide</source>
        <translation>新手引导</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>知道了</translation>
    </message>
</context>
<context>
    <name>shell::RequestAuthorityWgt</name>
    <message>
        <source>Camera</source>
        <translation>摄像头</translation>
    </message>
</context>
<context>
    <name>shell::RunningMessageBox</name>
    <message>
        <source>Don&apos;t show again</source>
        <translation>不再提醒</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>知道了</translation>
    </message>
    <message>
        <source>Tavrin Lumo keeps running in the background.</source>
        <translation>Tavrin Lumo 将在后台继续运行。</translation>
    </message>
    <message>
        <source>The camera is on. Tavrin Lumo is looking after your health.</source>
        <translation>摄像头已开启，Tavrin Lumo 正在守护您的健康。</translation>
    </message>
    <message>
        <source>Tavrin Lumo is looking after your health.</source>
        <translation>Tavrin Lumo 正在守护您的健康。</translation>
    </message>
</context>
<context>
    <name>shell::SettingPage</name>
    <message>
        <source>You cannot use this feature without turning on the camera.</source>
        <translation>不开启摄像头将无法使用此功能。</translation>
    </message>
    <message>
        <source>New version ready to install</source>
        <translation>新版本可供安装</translation>
    </message>
    <message>
        <source>Reminds you after %1 seconds of poor posture</source>
        <translation>坐姿不正持续%1秒后提醒</translation>
    </message>
    <message>
        <source>Reminds you when you look away from the screen for %1 seconds</source>
        <translation>视线离开屏幕持续%1秒后提醒</translation>
    </message>
    <message>
        <source>Smart care</source>
        <translation>智能呵护</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Adult mode</source>
        <translation>普通模式</translation>
    </message>
    <message>
        <source>Student mode</source>
        <translation>学生模式</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>模式选择</translation>
    </message>
    <message>
        <source>Mode:</source>
        <translation>模式选择：</translation>
    </message>
    <message>
        <source>Work time before a break</source>
        <translation>休息间隔时间</translation>
    </message>
    <message>
        <source>Lock the screen at break time</source>
        <translation>到时自动锁屏</translation>
    </message>
    <message>
        <source>Work time before a break:</source>
        <translation>休息间隔时间：</translation>
    </message>
    <message>
        <source>Break reminder</source>
        <translation>休息提醒</translation>
    </message>
    <message>
        <source>Minimum distance</source>
        <translation>距离限制</translation>
    </message>
    <message>
        <source>Minimum distance:</source>
        <translation>距离限制：</translation>
    </message>
    <message>
        <source>Distance reminder</source>
        <translation>距离提醒</translation>
    </message>
    <message>
        <source>Strictness:</source>
        <translation>严格程度：</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>弱</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>中</translation>
    </message>
    <message>
        <source>High</source>
        <translation>强</translation>
    </message>
    <message>
        <source>Posture reminder strictness: %1</source>
        <translation>坐姿提醒严格程度 %1</translation>
    </message>
    <message>
        <source>Attention reminder strictness: %1</source>
        <translation>注意力提醒严格程度 %1</translation>
    </message>
    <message>
        <source>Posture reminder</source>
        <translation>坐姿提醒</translation>
    </message>
    <message>
        <source>Attention reminder</source>
        <translation>注意力提醒</translation>
    </message>
    <message>
        <source>Reminder settings</source>
        <translation>提醒设置</translation>
    </message>
    <message>
        <source>Pop-up reminders</source>
        <translation>弹框提醒</translation>
    </message>
    <message>
        <source>Voice reminders</source>
        <translation>语音提醒</translation>
    </message>
    <message>
        <source>The camera is on</source>
        <translation>摄像头已开启</translation>
    </message>
    <message>
        <source>Version %1 (build %2)</source>
        <translation>应用当前版本：V%1 %2</translation>
    </message>
    <message>
        <source>You have the latest version</source>
        <translation>当前已是最新版本</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>System settings</source>
        <translation>系统设置</translation>
    </message>
    <message>
        <source>Licenses and privacy</source>
        <translation>协议与政策</translation>
    </message>
    <message>
        <source>The camera could not be turned on, so this feature is unavailable.</source>
        <translation>摄像头开启失败，此功能暂不可用</translation>
    </message>
    <message>
        <source>Install the new version</source>
        <translation>检测到新版本</translation>
    </message>
    <message>
        <source>30 min</source>
        <translation>30分钟</translation>
    </message>
    <message>
        <source>1 h</source>
        <translation>1小时</translation>
    </message>
    <message>
        <source>2 h</source>
        <translation>2小时</translation>
    </message>
    <message>
        <source>3 h</source>
        <translation>3小时</translation>
    </message>
    <message>
        <source>20 min</source>
        <translation>20分钟</translation>
    </message>
    <message>
        <source>40 min</source>
        <translation>40分钟</translation>
    </message>
    <message>
        <source>30 cm</source>
        <translation>30厘米</translation>
    </message>
    <message>
        <source>35 cm</source>
        <translation>35厘米</translation>
    </message>
    <message>
        <source>40 cm</source>
        <translation>40厘米</translation>
    </message>
    <message>
        <source>45 cm</source>
        <translation>45厘米</translation>
    </message>
    <message>
        <source>50 cm</source>
        <translation>50厘米</translation>
    </message>
    <message>
        <source>Calibrated</source>
        <translation>头宽已校准</translation>
    </message>
    <message>
        <source>Not calibrated</source>
        <translation>头宽未校准</translation>
    </message>
</context>
<context>
    <name>shell::SnoozeNotice</name>
    <message>
        <source>distance reminder</source>
        <translation>距离提醒</translation>
    </message>
    <message>
        <source>posture reminder</source>
        <translation>坐姿提醒</translation>
    </message>
    <message>
        <source>attention reminder</source>
        <translation>注意力提醒</translation>
    </message>
    <message>
        <source>, </source>
        <comment>before the list</comment>
        <translation>，</translation>
    </message>
    <message>
        <source>, </source>
        <comment>between list items</comment>
        <translation>、</translation>
    </message>
</context>
<context>
    <name>shell::SoftwareLicenseWgt</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Agreement text</source>
        <translation>协议正文</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>window button</comment>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Other software licenses</source>
        <translation>其他软件协议</translation>
    </message>
    <message>
        <source>Privacy policy</source>
        <translation>隐私保护政策</translation>
    </message>
    <message>
        <source>Software license</source>
        <translation>软件许可协议</translation>
    </message>
</context>
<context>
    <name>shell::StartPageWgt</name>
    <message>
        <source>Day %1 taking care of you</source>
        <translation>守护您的第%1天</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>window button</comment>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>shell::SystemSettingsWgt</name>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Follow the desktop</source>
        <translation>跟随桌面</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>开机启动</translation>
    </message>
    <message>
        <source>Pause distance, posture and attention reminders on battery</source>
        <translation>使用电池时暂停距离、坐姿和注意力提醒</translation>
    </message>
    <message>
        <source>Pause distance, posture and attention reminders with an external monitor</source>
        <translation>连接外接显示器时暂停距离、坐姿和注意力提醒</translation>
    </message>
    <message>
        <source>Release the camera when another program needs it</source>
        <translation>其他程序使用摄像头时让出摄像头</translation>
    </message>
    <message>
        <source>Applies the next time Tavrin Lumo starts.</source>
        <translation>下次启动应用时生效。</translation>
    </message>
</context>
<context>
    <name>shell::TavrinLumo</name>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Turn on</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Posture guide</source>
        <translation>正确坐姿引导</translation>
    </message>
    <message>
        <source>Settings: turn on more features</source>
        <translation>设置开启更多功能</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Run in the background</source>
        <translation>后台运行</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>今天</translation>
    </message>
    <message>
        <source>Yesterday</source>
        <translation>昨天</translation>
    </message>
    <message>
        <source>Past 7 days</source>
        <translation>过去7天</translation>
    </message>
    <message>
        <source>Past 30 days</source>
        <translation>过去30天</translation>
    </message>
    <message>
        <source>Initialization failed. Distance, posture and attention reminders are unavailable for now.</source>
        <translation>初始化失败，距离、坐姿和注意力提醒暂不可用。</translation>
    </message>
</context>
<context>
    <name>shell::TavrinLumoTray</name>
    <message>
        <source>Distance reminder</source>
        <translation>距离提醒</translation>
    </message>
    <message>
        <source>Posture reminder</source>
        <translation>坐姿提醒</translation>
    </message>
    <message>
        <source>Attention reminder</source>
        <translation>注意力提醒</translation>
    </message>
    <message>
        <source>distance</source>
        <translation>距离</translation>
    </message>
    <message>
        <source>posture</source>
        <translation>坐姿</translation>
    </message>
    <message>
        <source>attention</source>
        <translation>注意力</translation>
    </message>
    <message>
        <source>Open Tavrin Lumo</source>
        <translation>打开 Tavrin Lumo</translation>
    </message>
    <message>
        <source>Pause reminders for 1 hour</source>
        <translation>暂停提醒 1 小时</translation>
    </message>
    <message>
        <source>%1: reminders paused, %2 min left</source>
        <translation>%1：提醒已暂停，还剩 %2 分钟</translation>
    </message>
    <message>
        <source>%1: all reminders are off</source>
        <translation>%1：所有提醒均已关闭</translation>
    </message>
    <message>
        <source>%1: %2 reminders on</source>
        <translation>%1：已开启%2提醒</translation>
    </message>
    <message>
        <source>, </source>
        <comment>list separator</comment>
        <translation>、</translation>
    </message>
    <message>
        <source>Break reminder</source>
        <translation>休息提醒</translation>
    </message>
    <message>
        <source>break</source>
        <translation>休息</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>%1: the camera cannot be opened, so distance, posture and attention reminders are unavailable</source>
        <translation>%1：摄像头无法开启，距离、坐姿和注意力提醒暂不可用</translation>
    </message>
    <message>
        <source> and </source>
        <comment>before the last item</comment>
        <translation>、</translation>
    </message>
</context>
<context>
    <name>update_client::ConfirmUpdateWgt</name>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>New version available, do you want to upgrade now? During the upgrade process, the program will exit.</source>
        <translation>有新版本可供安装，是否现在升级？升级过程中程序将会退出。</translation>
    </message>
    <message>
        <source>The update package download is complete, the program will exit to complete the update.</source>
        <translation>更新包已下载完成，程序将退出以完成更新。</translation>
    </message>
</context>
<context>
    <name>update_client::PackageDownloadingWgt</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>views::AdultPostureGuide</name>
    <message>
        <source>Posture Guide</source>
        <translation>坐姿引导</translation>
    </message>
    <message>
        <source>Current </source>
        <translation>当前</translation>
    </message>
    <message>
        <source>posture is good.</source>
        <translation>坐姿良好。</translation>
    </message>
    <message>
        <source> Keep it up.</source>
        <translation>请继续保持。</translation>
    </message>
    <message>
        <source>Keep </source>
        <translation>保持</translation>
    </message>
    <message>
        <source>at least %1cm </source>
        <translation>至少%1厘米</translation>
    </message>
    <message>
        <source>for healthy eyes~</source>
        <translation>，呵护眼睛健康~</translation>
    </message>
    <message>
        <source>Right Sitting Posture</source>
        <translation>坐姿端正</translation>
    </message>
    <message>
        <source>Tilted head</source>
        <translation>头部倾斜</translation>
    </message>
    <message>
        <source>Avoid </source>
        <translation>避免</translation>
    </message>
    <message>
        <source>tilting your head </source>
        <translation>歪头</translation>
    </message>
    <message>
        <source>to keep your neck healthy~</source>
        <translation>，保护颈椎健康~</translation>
    </message>
    <message>
        <source>Tilted body</source>
        <translation>身体倾斜</translation>
    </message>
    <message>
        <source>tilting your body to </source>
        <translation>歪身</translation>
    </message>
    <message>
        <source>keep your spine healthy~</source>
        <translation>，保护脊柱健康~</translation>
    </message>
    <message>
        <source>No face detected</source>
        <translation>未检测到人脸</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
</context>
<context>
    <name>views::AttentionRemindWgt</name>
    <message>
        <source>Stay focused </source>
        <translation>请集中注意力，</translation>
    </message>
    <message>
        <source>for efficiency.</source>
        <translation>提高工作学习效率。</translation>
    </message>
</context>
<context>
    <name>views::DayStatisticWgt</name>
    <message>
        <source>Work time</source>
        <translation>使用时长</translation>
    </message>
    <message>
        <source>Distance score</source>
        <translation>距离得分</translation>
    </message>
    <message>
        <source>Posture score</source>
        <translation>坐姿得分</translation>
    </message>
    <message>
        <source>Turn on</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Keep one arm away from the screen.</source>
        <translation>请与屏幕保持一臂距离。</translation>
    </message>
    <message>
        <source>Distance reminder is off</source>
        <translation>距离提醒已关闭</translation>
    </message>
    <message>
        <source>Sit upright and keep your head level.</source>
        <translation>请坐直，保持头部端正。</translation>
    </message>
    <message>
        <source>Posture reminder is off</source>
        <translation>坐姿提醒已关闭</translation>
    </message>
    <message>
        <source>Details &gt;</source>
        <translation>详情 &gt;</translation>
    </message>
    <message>
        <source>hr</source>
        <translation>小时</translation>
    </message>
    <message>
        <source>min</source>
        <comment>short</comment>
        <translation>分</translation>
    </message>
    <message>
        <source>min</source>
        <comment>long</comment>
        <translation>分钟</translation>
    </message>
    <message>
        <source>vs. the day before</source>
        <translation>较前一天</translation>
    </message>
    <message>
        <source>The score is being counted, let&apos;s watch it in a minute.</source>
        <translation>正在计算得分，请稍候查看。</translation>
    </message>
    <message>
        <source>Failed to use camera, unable to calculate distance score.</source>
        <translation>无法使用摄像头，无法计算距离得分。</translation>
    </message>
    <message>
        <source>Failed to use camera, unable to calculate posture score.</source>
        <translation>无法使用摄像头，无法计算坐姿得分。</translation>
    </message>
</context>
<context>
    <name>views::DetailWindow</name>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>window button</comment>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>views::DistanceBar</name>
    <message>
        <source>Good distance</source>
        <translation>距离适当</translation>
    </message>
    <message>
        <source>Too close</source>
        <translation>距离过近</translation>
    </message>
</context>
<context>
    <name>views::DistanceRemindWgt</name>
    <message>
        <source>More than %1 cm </source>
        <translation>与屏幕距离大于%1厘米，</translation>
    </message>
    <message>
        <source>away from PC for healthy eyes.</source>
        <translation>保护您的眼睛。</translation>
    </message>
</context>
<context>
    <name>views::DistanceWgt</name>
    <message>
        <source>Distance details</source>
        <translation>距离详情</translation>
    </message>
    <message>
        <source>Good distance</source>
        <translation>距离适当</translation>
    </message>
    <message>
        <source>Too close</source>
        <translation>距离过近</translation>
    </message>
</context>
<context>
    <name>views::ExposeInfoWgt</name>
    <message>
        <source>Please check if the camera lens is covered or disabled.</source>
        <translation>请检查摄像头镜头是否被遮挡或已被禁用。</translation>
    </message>
    <message>
        <source>Captured picture too dark. Please check for proper light.</source>
        <translation>拍摄画面太暗，请检查光线是否充足。</translation>
    </message>
</context>
<context>
    <name>views::HistogramWgt</name>
    <message>
        <source>Cumulative PC Time/hr</source>
        <translation>累计用机时长/小时</translation>
    </message>
    <message>
        <source>Average PC Time</source>
        <translation>平均用机时长</translation>
    </message>
</context>
<context>
    <name>views::InfomationWgt</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>views::MoreDaysWgt</name>
    <message>
        <source>Average work time</source>
        <translation>日均使用时长</translation>
    </message>
    <message>
        <source>Average distance score</source>
        <translation>平均距离得分</translation>
    </message>
    <message>
        <source>Average posture score</source>
        <translation>平均坐姿得分</translation>
    </message>
    <message>
        <source>hr</source>
        <translation>小时</translation>
    </message>
    <message>
        <source>min</source>
        <comment>long</comment>
        <translation>分钟</translation>
    </message>
    <message>
        <source>vs. the previous 7 days</source>
        <translation>较前7天</translation>
    </message>
</context>
<context>
    <name>views::PopupWindow</name>
    <message>
        <source>Close</source>
        <comment>window button</comment>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>views::PostureBar</name>
    <message>
        <source>L</source>
        <translation>左</translation>
    </message>
    <message>
        <source>R</source>
        <translation>右</translation>
    </message>
    <message>
        <source>Good posture</source>
        <translation>坐姿端正</translation>
    </message>
    <message>
        <source>Tilted head</source>
        <translation>头部倾斜</translation>
    </message>
    <message>
        <source>Tilted body</source>
        <translation>身体倾斜</translation>
    </message>
</context>
<context>
    <name>views::PostureRemindWgt</name>
    <message>
        <source>Good posture </source>
        <translation>请保持坐姿端正，</translation>
    </message>
    <message>
        <source>for healthy spine.</source>
        <translation>呵护您的脊柱健康。</translation>
    </message>
</context>
<context>
    <name>views::PostureWgt</name>
    <message>
        <source>Posture details</source>
        <translation>坐姿详情</translation>
    </message>
    <message>
        <source>Good posture</source>
        <translation>坐姿端正</translation>
    </message>
    <message>
        <source>Tilted head or body</source>
        <translation>歪头或歪身</translation>
    </message>
</context>
<context>
    <name>views::RestRemindWgt</name>
    <message>
        <source>%1min</source>
        <translation>%1分钟</translation>
    </message>
    <message>
        <source>%1hr</source>
        <translation>%1小时</translation>
    </message>
    <message>
        <source>No Screen Lock</source>
        <translation>不锁屏</translation>
    </message>
    <message>
        <source>No more reminders today</source>
        <translation>今天不再提醒</translation>
    </message>
    <message>
        <source>You have used PC </source>
        <translation>您已连续使用电脑</translation>
    </message>
    <message>
        <source>  longer than %1.</source>
        <translation>超过%1，</translation>
    </message>
    <message>
        <source>Take a break.</source>
        <translation>请休息一下。</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ExScreenRemindWgt</name>
    <message>
        <source>An external monitor is connected. Distance, posture and attention reminders can&apos;t work properly while you look at it, so they will be off for now.</source>
        <translation>当前连接了外接显示器，看向外接显示器时，距离、坐姿和注意力提醒功能会出现异常，将暂时关闭。</translation>
    </message>
</context>
<context>
    <name>ExScreenRemoveRemindWgt</name>
    <message>
        <source>The external monitor is disconnected, so %1 is back on.</source>
        <translation>外接显示器已移除，%1已重新开启。</translation>
    </message>
    <message>
        <source>The external monitor is disconnected, so %1 are back on.</source>
        <translation>外接显示器已移除，%1已重新开启。</translation>
    </message>
</context>
<context>
    <name>PowerPluginRemindWgt</name>
    <message>
        <source>The power adapter is plugged in again, so %1 is back on.</source>
        <translation>已连接外接电源，%1已重新开启。</translation>
    </message>
    <message>
        <source>The power adapter is plugged in again, so %1 are back on.</source>
        <translation>已连接外接电源，%1已重新开启。</translation>
    </message>
</context>
<context>
    <name>PowerRemindWgt</name>
    <message>
        <source>The power adapter is unplugged. To save power, %1 will be off for now.</source>
        <translation>未连接外接电源。为节省电量，%1将暂时关闭。</translation>
    </message>
</context>
<context>
    <name>Text</name>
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
        <source>Take breaks</source>
        <translation>适当休息</translation>
    </message>
    <message>
        <source>Perfect posture! Keep it up.</source>
        <translation>坐姿非常标准！请继续保持。</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1分钟</translation>
    </message>
    <message>
        <source>%1 h</source>
        <translation>%1小时</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1小时%2分钟</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1秒</translation>
    </message>
    <message>
        <source>%1 h %2 s</source>
        <translation>%1小时%2秒</translation>
    </message>
    <message>
        <source>%1/day</source>
        <comment>change of the average screen time</comment>
        <translation>%1/天</translation>
    </message>
    <message>
        <source>well</source>
        <comment>emphasised in: You did %1 today</comment>
        <translation>很好。</translation>
    </message>
    <message>
        <source>You did %1 yesterday. Keep it up.</source>
        <translation>您昨天表现%1请继续保持。</translation>
    </message>
    <message>
        <source>You did %1 over the past 7 days. Keep it up.</source>
        <translation>过去7天您表现%1请继续保持。</translation>
    </message>
    <message>
        <source>You did %1 over the past 30 days. Keep it up.</source>
        <translation>过去30天您表现%1请继续保持。</translation>
    </message>
    <message>
        <source>You did %1 today. Keep it up.</source>
        <translation>您今天表现%1请继续保持。</translation>
    </message>
    <message>
        <source>%1 is off</source>
        <translation>%1已关闭</translation>
    </message>
    <message>
        <source>Smart care</source>
        <translation>智能呵护</translation>
    </message>
    <message>
        <source>No data yet</source>
        <translation>暂无数据</translation>
    </message>
    <message>
        <source>Keep your %1 to protect your eyes</source>
        <translation>保持%1，呵护眼睛健康</translation>
    </message>
    <message>
        <source>distance</source>
        <comment>emphasised in: Keep your %1</comment>
        <translation>距离</translation>
    </message>
    <message>
        <source>Sit up straight to feel %1</source>
        <translation>端正坐姿让您更%1</translation>
    </message>
    <message>
        <source>full of energy</source>
        <translation>有活力</translation>
    </message>
    <message>
        <source>%1 from the screen and look into the distance</source>
        <translation>%1电脑，望望远方</translation>
    </message>
    <message>
        <source>Step away</source>
        <translation>合上</translation>
    </message>
    <message>
        <source>%1 to balance work and rest</source>
        <translation>%1，劳逸结合</translation>
    </message>
    <message>
        <source>%1 while you work and study</source>
        <translation>%1，健康工作学习</translation>
    </message>
    <message>
        <source>Take care of yourself</source>
        <translation>照顾好自己</translation>
    </message>
    <message>
        <source>Tavrin Lumo is %1 your health.</source>
        <translation>Tavrin Lumo 正在%1您的健康。</translation>
    </message>
    <message>
        <source>looking after</source>
        <translation>守护</translation>
    </message>
    <message>
        <source>You were too close to the screen %1% of the time. Please look after your eyes.</source>
        <translation>有%1%的时间距离过近，请注意保护眼睛。</translation>
    </message>
    <message>
        <source>Good distance from the screen, only now and then too close. Keep an eye on it.</source>
        <translation>用机距离良好！偶尔过近，请注意。</translation>
    </message>
    <message>
        <source>Excellent distance from the screen! Keep it up.</source>
        <translation>用机距离非常好！请继续保持。</translation>
    </message>
    <message>
        <source>Your posture could be better: your head or body was tilted %1% of the time. Don&apos;t stay in one position too long; stand up and stretch.</source>
        <translation>坐姿有待改善，有%1%的时间歪身或歪头。避免长时间保持同一姿势，起身放松一下吧。</translation>
    </message>
    <message>
        <source>Good posture, with your head or body tilted now and then. Don&apos;t stay in one position too long; stand up and stretch.</source>
        <translation>坐姿良好，偶尔有歪身或歪头。避免长时间保持同一姿势，起身放松一下吧。</translation>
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
        <source>Help us improve the quality of 
the app by allowing anonymous 
collection of usage statistics.</source>
        <translation>允许匿名收集使用统计数据，
帮助我们提升应用质量。</translation>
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
    <message>
        <source>Click for distance details</source>
        <translation>点击卡片进入距离分析</translation>
    </message>
    <message>
        <source>Click for posture details</source>
        <translation>点击卡片进入坐姿分析</translation>
    </message>
    <message>
        <source>Open the live posture guide</source>
        <translation>开启实时坐姿引导</translation>
    </message>
    <message>
        <source>Turn on more features in Settings</source>
        <translation>设置开启更多功能</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>跳过</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
</context>
<context>
    <name>shell::RequestAuthorityWgt</name>
    <message>
        <source>Camera</source>
        <translation>摄像头</translation>
    </message>
    <message>
        <source>Not now</source>
        <translation>以后再说</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>同意使用</translation>
    </message>
    <message>
        <source>When the camera is on, the light next to it lights up. Its pictures are processed only on your computer; Tavrin never collects or uses them.</source>
        <translation>摄像头开启时，摄像头旁边的灯会被打开。摄像头获取的图像仅在您电脑本地进行处理，塔文不会收集和使用它们。</translation>
    </message>
</context>
<context>
    <name>shell::RunningMessageBox</name>
    <message>
        <source>Tavrin Lumo will keep running on the backstage.</source>
        <translation>Tavrin Lumo 将在后台继续运行。</translation>
    </message>
    <message>
        <source>The camera is turned on, Tavrin Lumo is taking care of your health.</source>
        <translation>摄像头已开启，Tavrin Lumo 正在守护您的健康。</translation>
    </message>
    <message>
        <source>Tavrin Lumo is taking care of your health.</source>
        <translation>Tavrin Lumo 正在守护您的健康。</translation>
    </message>
</context>
<context>
    <name>shell::SettingPage</name>
    <message>
        <source>Currently the latest version</source>
        <translation>当前已是最新版本</translation>
    </message>
    <message>
        <source>Camera failed to turned on, this feature is not available</source>
        <translation>摄像头开启失败，此功能暂不可用</translation>
    </message>
    <message>
        <source>You cannot use this feature without turning on the camera.</source>
        <translation>不开启摄像头将无法使用此功能。</translation>
    </message>
    <message>
        <source>New version detected</source>
        <translation>检测到新版本</translation>
    </message>
    <message>
        <source>New version ready to install</source>
        <translation>新版本可供安装</translation>
    </message>
</context>
<context>
    <name>shell::SnoozeNotice</name>
    <message>
        <source>distance</source>
        <comment>list item: the distance reminder</comment>
        <translation>距离提醒</translation>
    </message>
    <message>
        <source>posture</source>
        <comment>list item: the posture reminder</comment>
        <translation>坐姿提醒</translation>
    </message>
    <message>
        <source>attention</source>
        <comment>list item: the attention reminder</comment>
        <translation>注意力提醒</translation>
    </message>
    <message>
        <source>the %1 reminder</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>%1 and %2 reminders</source>
        <translation>%1、%2</translation>
    </message>
    <message>
        <source>%1, %2 and %3 reminders</source>
        <translation>%1、%2、%3</translation>
    </message>
</context>
<context>
    <name>shell::SnoozeNoticeWgt</name>
    <message>
        <source>Keep them on</source>
        <translation>依然开启</translation>
    </message>
    <message>
        <source>Don&apos;t remind me again</source>
        <translation>不再提醒</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>知道了</translation>
    </message>
</context>
<context>
    <name>shell::SoftwareLicenseWgt</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Other Agreements</source>
        <translation>其他软件协议</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>隐私保护政策</translation>
    </message>
    <message>
        <source>Software License Agreement</source>
        <translation>软件许可协议</translation>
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
</context>
<context>
    <name>shell::StartPageWgt</name>
    <message>
        <source>Close</source>
        <comment>window button</comment>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Guides your posture</source>
        <translation>引导正确坐姿</translation>
    </message>
    <message>
        <source>Keeps a healthy distance</source>
        <translation>限定合适距离</translation>
    </message>
    <message>
        <source>Records your screen time</source>
        <translation>记录使用时长</translation>
    </message>
    <message>
        <source>Day %1 with Tavrin Lumo</source>
        <translation>守护您的第%1天</translation>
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
        <source>Flexible reminders, few interruptions</source>
        <translation>灵活提醒，低频打扰</translation>
    </message>
    <message>
        <source>Closer watch, playful guidance</source>
        <translation>严格监督，趣味引导</translation>
    </message>
    <message>
        <source>I have read and agree to Tavrin&apos;s %1, %2 and %3</source>
        <translation>阅读并同意塔文%1%2%3</translation>
    </message>
    <message>
        <source>software license</source>
        <translation>软件许可协议</translation>
    </message>
    <message>
        <source>other software licenses</source>
        <translation>其他软件协议</translation>
    </message>
    <message>
        <source>privacy policy</source>
        <translation>隐私保护政策</translation>
    </message>
    <message>
        <source>Join Tavrin&apos;s user experience improvement program</source>
        <translation>参与塔文产品用户体验改进计划</translation>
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
        <source>Takes effect the next time the app starts.</source>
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
        <source>Failed initialization. No Screen Dist., Posture and Attention Reminders.</source>
        <translation>初始化失败，距离、坐姿和注意力提醒暂不可用。</translation>
    </message>
    <message>
        <source>Turn on</source>
        <translation>开启</translation>
    </message>
</context>
<context>
    <name>shell::TavrinLumoTray</name>
    <message>
        <source>Rest reminder</source>
        <translation>休息提醒</translation>
    </message>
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
        <source>rest</source>
        <translation>休息</translation>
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
        <source>Exit app</source>
        <translation>退出</translation>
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
        <source>%1: the camera cannot be opened, distance, posture and attention reminders are unavailable</source>
        <translation>%1：摄像头无法开启，距离、坐姿和注意力提醒暂不可用</translation>
    </message>
</context>
<context>
    <name>update_client::ConfirmUpdateWgt</name>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Install now</source>
        <translation>现在安装</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>以后再说</translation>
    </message>
    <message>
        <source>Tavrin Lumo update available</source>
        <translation>Tavrin Lumo 新版本可供安装</translation>
    </message>
    <message>
        <source>A new version is available. Install it now? Tavrin Lumo will close while it updates.</source>
        <translation>有新版本可供安装，是否现在升级？升级过程中程序将会退出。</translation>
    </message>
    <message>
        <source>The update has been downloaded. Tavrin Lumo will close to finish installing it.</source>
        <translation>更新包已下载完成，程序将退出以完成更新。</translation>
    </message>
</context>
<context>
    <name>update_client::PackageDownloadingWgt</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Downloading the update</source>
        <translation>正在下载更新包</translation>
    </message>
    <message>
        <source>Downloading the update…</source>
        <translation>正在下载更新包</translation>
    </message>
</context>
<context>
    <name>views::AdultPostureGuide</name>
    <message>
        <source>No face detected</source>
        <translation>未检测到人脸</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>%1 cm</source>
        <translation>%1厘米</translation>
    </message>
    <message>
        <source>Turn on</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Posture guide</source>
        <translation>坐姿引导</translation>
    </message>
    <message>
        <source>Distance from the screen</source>
        <translation>屏幕距离</translation>
    </message>
    <message>
        <source>Turn this on to protect your eyesight.</source>
        <translation>开启此功能，保护您的视力健康</translation>
    </message>
    <message>
        <source>Too close</source>
        <translation>过近</translation>
    </message>
    <message>
        <source>Posture</source>
        <translation>坐姿姿态</translation>
    </message>
    <message>
        <source>Turn this on to protect your spine.</source>
        <translation>开启此功能，保护您的脊柱健康</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Camera is on</source>
        <translation>摄像头已开启</translation>
    </message>
    <message>
        <source>Calibrate</source>
        <translation>校准</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>恢复默认</translation>
    </message>
    <message>
        <source>Calibrated</source>
        <translation>已校准</translation>
    </message>
    <message>
        <source>Not calibrated</source>
        <translation>未校准</translation>
    </message>
    <message>
        <source>Keep &lt;em&gt;at least %1&lt;/em&gt; away to protect your eyes.</source>
        <translation>保持&lt;em&gt;至少%1&lt;/em&gt;，呵护眼睛健康~</translation>
    </message>
    <message>
        <source>Sitting upright</source>
        <translation>坐姿端正</translation>
    </message>
    <message>
        <source>Head tilted</source>
        <translation>头部倾斜</translation>
    </message>
    <message>
        <source>Keep your &lt;em&gt;head straight&lt;/em&gt; to protect your neck.</source>
        <translation>避免&lt;em&gt;歪头&lt;/em&gt;，保护颈椎健康~</translation>
    </message>
    <message>
        <source>Body tilted</source>
        <translation>身体倾斜</translation>
    </message>
    <message>
        <source>Sit &lt;em&gt;up straight&lt;/em&gt; to protect your spine.</source>
        <translation>避免&lt;em&gt;歪身&lt;/em&gt;，保护脊柱健康~</translation>
    </message>
    <message>
        <source>Sit at a measured distance (a ruler, or an A4 sheet&apos;s 29.7 cm side plus a forearm) and click Calibrate.</source>
        <translation>距离校准：量好眼睛到屏幕的距离（用尺子，或A4纸长边29.7厘米加一个前臂），坐好后点“校准”。</translation>
    </message>
    <message>
        <source>No one in view</source>
        <translation>未检测到人</translation>
    </message>
    <message>
        <source>Your &lt;em&gt;posture is good.&lt;/em&gt; Keep it up!</source>
        <translation>当前&lt;em&gt;坐姿良好。&lt;/em&gt;请继续保持。</translation>
    </message>
    <message>
        <source>Too far off. Try again.</source>
        <translation>相差太大，请重试</translation>
    </message>
</context>
<context>
    <name>views::AttentionRemindWgt</name>
    <message>
        <source>Stay focused</source>
        <translation>请集中注意力，</translation>
    </message>
    <message>
        <source>to work and study better.</source>
        <translation>提高工作学习效率。</translation>
    </message>
</context>
<context>
    <name>views::CameraOpenFailedWgt</name>
    <message>
        <source>Tavrin Lumo can&apos;t use your camera. Distance, posture and attention reminders are off for now.</source>
        <translation>Tavrin Lumo 无法使用您的摄像头，距离提醒、坐姿提醒和注意力提醒暂时关闭。</translation>
    </message>
    <message>
        <source>Show details</source>
        <translation>查看详情</translation>
    </message>
    <message>
        <source>Please check:</source>
        <translation>请检查：</translation>
    </message>
    <message>
        <source>1. Is your camera working?</source>
        <translation>1. 您的摄像头是否正常工作；</translation>
    </message>
    <message>
        <source>2. Is the camera turned on in the system settings?</source>
        <translation>2. 您的摄像头是否在系统设置中打开；</translation>
    </message>
    <message>
        <source>3. Is another program using the camera?</source>
        <translation>3. 您的摄像头是否被其他应用占用。</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>知道了</translation>
    </message>
    <message>
        <source>Hide details</source>
        <comment>the details are open</comment>
        <translation>查看详情</translation>
    </message>
</context>
<context>
    <name>views::DayStatisticWgt</name>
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
        <source>vs. the day before</source>
        <translation>较前一天</translation>
    </message>
    <message>
        <source>Screen time</source>
        <translation>使用时长</translation>
    </message>
    <message>
        <source>Keep an arm&apos;s length from the screen.</source>
        <translation>请与屏幕保持一臂距离。</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <comment>dial</comment>
        <translation>%1小时%2分</translation>
    </message>
    <message>
        <source>%1 min</source>
        <comment>dial</comment>
        <translation>%1分钟</translation>
    </message>
    <message>
        <source>Your score is being calculated. Check back in a minute.</source>
        <translation>正在计算得分，请稍候查看。</translation>
    </message>
    <message>
        <source>The camera can&apos;t be used, so there is no distance score.</source>
        <translation>无法使用摄像头，无法计算距离得分。</translation>
    </message>
    <message>
        <source>The camera can&apos;t be used, so there is no posture score.</source>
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
        <source>Stay more than %1 cm from the screen</source>
        <translation>与屏幕距离大于%1厘米，</translation>
    </message>
    <message>
        <source>to protect your eyes.</source>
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
        <source>Don&apos;t remind me again</source>
        <translation>不再提醒</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>知道了</translation>
    </message>
    <message>
        <source>Please check whether the camera lens is covered or the camera is turned off.</source>
        <translation>请检查摄像头镜头是否被遮挡或已被禁用。</translation>
    </message>
    <message>
        <source>The camera picture is too dark. Please check that there is enough light.</source>
        <translation>拍摄画面太暗，请检查光线是否充足。</translation>
    </message>
</context>
<context>
    <name>views::HistogramWgt</name>
    <message>
        <source>Daily screen time (h)</source>
        <translation>累计用机时长/小时</translation>
    </message>
    <message>
        <source>Average screen time</source>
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
        <source>Average distance score</source>
        <translation>平均距离得分</translation>
    </message>
    <message>
        <source>Average posture score</source>
        <translation>平均坐姿得分</translation>
    </message>
    <message>
        <source>vs. the previous 7 days</source>
        <translation>较前7天</translation>
    </message>
    <message>
        <source>Average daily screen time</source>
        <translation>日均使用时长</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1小时%2分钟</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1分钟</translation>
    </message>
    <message>
        <source>MMM d</source>
        <comment>date under a bar of the chart</comment>
        <translation>M-d</translation>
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
        <source>Sit up straight</source>
        <translation>请保持坐姿端正，</translation>
    </message>
    <message>
        <source>to keep your spine healthy.</source>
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
    <name>views::RemindWgt</name>
    <message>
        <source>No more reminders today</source>
        <translation>今天不再提示</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>知道了</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>reminder: its point, then the rest</comment>
        <translation>%1%2</translation>
    </message>
</context>
<context>
    <name>views::RestRemindWgt</name>
    <message>
        <source>No more reminders today</source>
        <translation>今天不再提醒</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>知道了</translation>
    </message>
    <message>
        <source>until screen lock</source>
        <translation>电脑将自动锁屏</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1分钟</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1分钟</translation>
    </message>
    <message>
        <source>1 hour</source>
        <translation>1小时</translation>
    </message>
    <message>
        <source>%1 hours</source>
        <translation>%1小时</translation>
    </message>
    <message>
        <source>%1 %2 %3</source>
        <comment>rest reminder: the use, its time, the advice</comment>
        <translation>%1%2%3</translation>
    </message>
    <message>
        <source>You have been using the computer</source>
        <translation>您已连续使用电脑</translation>
    </message>
    <message>
        <source>for more than %1.</source>
        <translation>超过%1，</translation>
    </message>
    <message>
        <source>Time for a break.</source>
        <translation>请休息一下。</translation>
    </message>
    <message>
        <source>Don&apos;t lock</source>
        <translation>不锁屏</translation>
    </message>
</context>
</TS>

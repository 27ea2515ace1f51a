using System.Runtime.InteropServices;
using VeltoEngine;

// Creates the advertising banner at start and turns the screen and the banner
// with the device between the allowed orientations. Kept across level loads,
// it also listens to the banner's change events, which the service hands to
// the object through the native-plugin queue (OnBannerEvent); one is kept at
// a time, and a later one that would be kept removes itself at its start.
public class AdBannerRotator : MonoBehaviour
{
    public const string ChangedPrefix = "Banner changed: ";

    public bool bannerOption = true;
    public bool followOrientation = true;
    public bool persistAcrossLevels = false;
    public bool allowLandscape = true;
    public bool allowPortrait = false;

    // The rotator kept across level loads, once one is: the level that holds
    // it may start again (every return to the menu does), and each of its
    // starts would keep one more.
    private static AdBannerRotator s_Kept;

    private bool m_Listening = false;

    public void Start()
    {
        if (persistAcrossLevels && s_Kept)
        {
            // The kept one shows the banner and follows the device already.
            Destroy(gameObject);
            return;
        }
        _VeltoBannerCreate(bannerOption);
        if (persistAcrossLevels)
        {
            DontDestroyOnLoad(gameObject);
            s_Kept = this;
            _VeltoBannerEnableEvents(true);
            m_Listening = true;
        }
        if (!followOrientation && !persistAcrossLevels)
            Destroy(gameObject);
    }

    public void Update()
    {
        int device = (int)Input.deviceOrientation;
        if ((int)Screen.orientation == device)
            return;
        if (allowLandscape && (device == 3 || device == 4))
            Turn(device);
        if (allowPortrait && (device == 1 || device == 2))
            Turn(device);
    }

    public void OnBannerChanged(bool loaded)
    {
        Log(ChangedPrefix + loaded);
    }

    // The service's change event: "1" when a banner was loaded, "0" when it
    // went away.
    public void OnBannerEvent(string loaded)
    {
        if (m_Listening)
            OnBannerChanged(loaded == "1");
    }

    private static void Turn(int orientation)
    {
        _VeltoBannerRotate(orientation);
        Screen.orientation = (ScreenOrientation)orientation;
    }

    [DllImport("VeltoGameServices")]
    private static extern void _VeltoBannerCreate(bool option);

    [DllImport("VeltoGameServices")]
    private static extern void _VeltoBannerEnableEvents(bool enable);

    [DllImport("VeltoGameServices")]
    private static extern void _VeltoBannerRotate(int orientation);
}

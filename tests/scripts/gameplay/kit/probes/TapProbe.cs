using VeltoEngine;

// Logs, once per frame after every script's step, what the tap level's
// gesture control holds, for the level test's table of touches over frames:
//   "KitProbe: frame F state S walking W target (x, y, z) at (x, y, z) zoom Z
//    yaw Y pivot P splatters N decals D fingers A B"
// Splatters and decals are counted up to countFrames (after that the last
// counts stand). Quits after frames.
public class TapProbe : MonoBehaviour
{
    public TapGestureControl control;
    public Transform pivot;
    public int frames = 400;
    public int countFrames = 100;

    int m_Splatters;
    int m_Decals;

    void Count()
    {
        m_Splatters = Object.FindObjectsOfType(typeof(SplatterSpawner)).Length;
        m_Decals = 0;
        Object[] filters = Object.FindObjectsOfType(typeof(MeshFilter));
        for (int i = 0; i < filters.Length; i++) {
            if (filters[i].name == "Splat Decal(Clone)")
                m_Decals++;
        }
    }

    void LateUpdate()
    {
        if (Time.frameCount <= countFrames)
            Count();
        int splatters = m_Splatters;
        int decals = m_Decals;
        KitLog.Line("frame " + Time.frameCount + " state " + control.state + " walking " + control.walking
                    + " target " + KitLog.Vector(control.walkTarget) + " at " + KitLog.Vector(control.transform.position)
                    + " zoom " + KitLog.Number(control.dolly.zoom) + " yaw " + KitLog.Number(control.pivotYawTarget)
                    + " pivot " + KitLog.Number(pivot.eulerAngles.y) + " splatters " + splatters + " decals " + decals
                    + " fingers " + control.trackedFingers[0] + " " + control.trackedFingers[1]);
        if (Time.frameCount >= frames)
            Application.Quit();
    }
}

using System.Collections.Generic;
using VeltoEngine;

// Logs, once per frame after every script's step, what the tap level's
// gesture control holds, for the level test's table of touches over frames:
//   "KitProbe: frame F state S walking W target (x, y, z) at (x, y, z) zoom Z
//    yaw Y pivot P splatters N new S decals D fingers A B"
// (S: the splatters that appeared this frame, one per tap the emulated mouse
// button made). Splatters and decals are counted up to countFrames (after
// that the last counts stand). Quits after frames.
public class TapProbe : MonoBehaviour
{
    public TapGestureControl control;
    public Transform pivot;
    public int frames = 400;
    public int countFrames = 100;

    int m_Splatters;
    int m_NewSplatters;
    int m_Decals;
    List<int> m_SplatterIDs = new List<int>();

    void Count()
    {
        Object[] splatters = Object.FindObjectsOfType(typeof(SplatterSpawner));
        m_Splatters = splatters.Length;
        m_NewSplatters = 0;
        List<int> ids = new List<int>();
        for (int i = 0; i < splatters.Length; i++) {
            int id = splatters[i].GetInstanceID();
            ids.Add(id);
            if (!m_SplatterIDs.Contains(id))
                m_NewSplatters++;
        }
        m_SplatterIDs = ids;
        m_Decals = 0;
        Object[] filters = Object.FindObjectsOfType(typeof(MeshFilter));
        for (int i = 0; i < filters.Length; i++) {
            if (filters[i].name == "Splat Decal(Clone)")
                m_Decals++;
        }
    }

    void LateUpdate()
    {
        m_NewSplatters = 0;
        if (Time.frameCount <= countFrames)
            Count();
        int splatters = m_Splatters;
        int decals = m_Decals;
        KitLog.Line("frame " + Time.frameCount + " state " + control.state + " walking " + control.walking
                    + " target " + KitLog.Vector(control.walkTarget) + " at " + KitLog.Vector(control.transform.position)
                    + " zoom " + KitLog.Number(control.dolly.zoom) + " yaw " + KitLog.Number(control.pivotYawTarget)
                    + " pivot " + KitLog.Number(pivot.eulerAngles.y) + " splatters " + splatters + " new " + m_NewSplatters + " decals " + decals
                    + " fingers " + control.trackedFingers[0] + " " + control.trackedFingers[1]);
        if (Time.frameCount >= frames)
            Application.Quit();
    }
}

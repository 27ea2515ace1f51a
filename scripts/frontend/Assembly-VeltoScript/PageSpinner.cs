using VeltoEngine;

// Turns the GUI matrix of several page viewers at 10 degrees per second of
// game time.
public class PageSpinner : MonoBehaviour
{
    public MenuPage[] viewers = new MenuPage[3];

    void Update()
    {
        MenuPage[] spun = viewers;
        int count = spun.Length;
        for (int i = 0; i < count; ++i)
            spun[i].angle += Time.deltaTime * 10f;
    }
}
